/*
 * Tests the export of the map picture. The fixture sets both colours through scripted colour
 * answers and opens a 10 x 10 map at zoom 3, giving a 30 x 30 picture. Each export queues a file
 * choice, and a replace answer when the file exists, then triggers mnExportAsImage. The tests
 * check that the format follows the filter index alone (1 bitmap, 2 JPEG), that failed writes
 * report an error and leave the folder and any old file unchanged, and that a map without cells
 * only shows a message. One test answers the real QFileDialog.
 */
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ColorSwatch.h"
#include "DialogAnswers.h"
#include "DropDownBox.h"
#include "EditorFixture.h"
#include "FileCallSeam.h"
#include "JpegCodec.h"
#include "PictureFiles.h"

namespace tessvale::testing {
namespace {

using Bytes = std::vector<unsigned char>;

// Filter indexes as FileChoice carries them: 1-based positions in the dialog's filter list.
constexpr int kBitmap = 1;
constexpr int kJpeg = 2;

// Checks only the JPEG start marker at the front and the end marker at the back; the file needs
// more than 4 bytes.
bool IsJpeg(const Bytes& file) {
    return file.size() > 4 && file[0] == 0xFF && file[1] == 0xD8 && file.end()[-2] == 0xFF &&
           file.end()[-1] == 0xD9;
}

// Colours that differ in brightness only, each channel its own value: halving the colour
// planes costs nothing at cell edges, while swapped channels show.
const QColor kOpen(130, 170, 250);
const QColor kBarrier(30, 70, 150);
// Largest per-channel difference allowed between a decoded JPEG and the picture. A bitmap must
// match exactly.
constexpr int kJpegTolerance = 4;

// The file is read back according to the filter index, not the file name. A bitmap must match
// pixel for pixel; a JPEG must have the JPEG markers and stay within kJpegTolerance.
void ExpectFileShows(const std::string& path, int filterIndex, const QImage& picture) {
    const Bytes file = ReadBytes(path);
    if (filterIndex == kBitmap) {
        const QImage read = ReadBmp24(file);
        ASSERT_EQ(read.size(), picture.size());
        EXPECT_EQ(MaxDifference(read, picture), 0);
        return;
    }
    ASSERT_TRUE(IsJpeg(file));
    const QImage decoded = DecodeJpeg(file.data(), file.size());
    ASSERT_EQ(decoded.size(), picture.size());
    EXPECT_LE(MaxDifference(decoded, picture), kJpegTolerance);
}

// A 10 x 10 map with barriers scattered over it, shown at 3 pixels per cell.
class ImageExportTest : public EditorTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EditorTest::SetUp());
        // The two queued answers are taken in click order: Foreground gets kOpen, then Background
        // gets kBarrier.
        dialogs->colorAnswers = {kOpen, kBarrier};
        QTest::mouseClick(window->Foreground, Qt::LeftButton);
        QTest::mouseClick(window->Background, Qt::LeftButton);
        std::vector<std::uint32_t> types(100);
        for (std::size_t i = 0; i < types.size(); ++i) {
            // Cells whose index is a multiple of 7 or 11 are barriers: 0, 7, 11, 14 and so on.
            // Every run of 10 indexes holds at least one of them.
            types[i] = i % 7 == 0 || i % 11 == 0 ? 1 : 0;
        }
        openMap(writeMap("map.gat", 10, 10, types));
        // Ctrl+A selects the zoom box's text so that typing "3" replaces it; the picture must then
        // be 30 x 30.
        QTest::keyClick(window->ZoomLevel->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->ZoomLevel->lineEdit(), "3");
        ASSERT_EQ(window->zoom, 3);
        ASSERT_EQ(window->mapImage.size(), QSize(30, 30));
    }

    // A file that is there already is replaced: the question before it is answered Yes.
    void exportAs(const std::string& path, int filterIndex) {
        // A replace answer is queued only when the path already exists, so the number of replace
        // questions counts the files that were overwritten.
        dialogs->saveAnswers.push_back(FileChoice{QString::fromStdString(path), filterIndex});
        if (std::filesystem::exists(path)) {
            dialogs->replaceAnswers.push_back(true);
        }
        window->mnExportAsImage->trigger();
    }

    std::set<std::string> entries() const {
        const auto names = dir.entries();
        return {names.begin(), names.end()};
    }

    // Blocked flags in x-major order. Comparing before and after shows that an export leaves the
    // cells unchanged.
    std::vector<bool> blockedCells() const {
        std::vector<bool> cells;
        for (int x = 0; x < window->map().width; ++x) {
            for (int y = 0; y < window->map().height; ++y) {
                cells.push_back(window->map().tiles[std::size_t(x)][std::size_t(y)].blocked);
            }
        }
        return cells;
    }
};

TEST_F(ImageExportTest, TheDialogOffersABitmapOrAJpegAndCancelWritesNothing) {
    // A nullopt answer is a cancelled dialog. Unlike a cancelled Save, it shows no message.
    dialogs->saveAnswers.push_back(std::nullopt);
    chooseMenuItem(window->muExtras, window->mnExportAsImage);

    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    const FileDialogOptions& asked = dialogs->saveRequests[0];
    EXPECT_EQ(asked.title, "Tessvale - Export to image...");
    // The dialog opens in the map's folder and offers the map's name with the .bmp extension.
    EXPECT_EQ(asked.folder, QString::fromStdString(dir.path().string())) << "the map's folder";
    EXPECT_EQ(asked.fileName, "map.bmp");
    EXPECT_EQ(asked.filters, QStringList({"Bitmap image (*.bmp)", "JPEG image (*.jpg)"}));
    EXPECT_EQ(asked.defaultSuffix, "bmp");
    EXPECT_EQ(asked.filterSuffixes, QStringList({"bmp", "jpg"}));
    EXPECT_EQ(asked.filterIndex, 1);
    EXPECT_EQ(entries(), std::set<std::string>{"map.gat"});
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// Each name already holds a file, which the export replaces once the user agrees.
TEST_F(ImageExportTest, TheFormatFollowsTheFilterIndexNotTheName) {
    const struct {
        const char* name;
        int filterIndex;
    } cases[] = {
        {"picture.bmp", kBitmap},
        {"picture.jpg", kJpeg},
        {"jpeg.bmp", kJpeg},
        {"bitmap.jpg", kBitmap},
    };
    const QImage picture = window->mapImage.copy();
    const std::vector<bool> cells = blockedCells();
    std::set<std::string> expected = {"map.gat"};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.file(test.name);
        // Each target first holds 10000 bytes, more than a 30 x 30 picture's file. The export must
        // replace it, and the replace question is counted below.
        WriteBytes(path, Bytes(10000, 'x'));
        exportAs(path, test.filterIndex);
        ExpectFileShows(path, test.filterIndex, picture);
        expected.insert(test.name);
        EXPECT_EQ(entries(), expected);
    }
    EXPECT_EQ(window->mapImage, picture);
    EXPECT_EQ(blockedCells(), cells);
    EXPECT_EQ(dialogs->replaceQuestions.size(), std::size(cases));
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ImageExportTest, AnyOtherFilterIndexShowsTheFailureMessageAndWritesNothing) {
    // Indexes outside 1 and 2 each give the failure message and write no file.
    for (int filterIndex : {0, 3, -1}) {
        exportAs(dir.file("picture.bmp"), filterIndex);
    }
    EXPECT_EQ(dialogs->messages, QStringList(3, "The file was not exported successfully."));
    EXPECT_EQ(entries(), std::set<std::string>{"map.gat"});
    EXPECT_TRUE(errors.isEmpty());
}

// The export shows the picture as painted since the render; a second export to the same
// name, after more painting, replaces the first with the later strokes.
TEST_F(ImageExportTest, StrokesPaintedAfterTheRenderAppearInEachExport) {
    // Every row of cells holds barriers: a left stroke along one opens some, a right stroke
    // then makes them all barriers again.
    for (int filterIndex : {kBitmap, kJpeg}) {
        SCOPED_TRACE(filterIndex);
        const std::string path = dir.file("strokes");
        // y is 12 or 24 pixels, which is cell row 4 or 8 at zoom 3. Each stroke runs from x 0 to
        // 29 across every column.
        const int y = 12 * filterIndex;
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            // The stroke must change the picture, so a matching export proves that the later
            // strokes reached the file. The second export to "strokes" replaces the first.
            const QImage before = window->mapImage.copy();
            press(button, QPoint(0, y));
            move(QPoint(29, y));
            release(button, QPoint(29, y));
            ASSERT_NE(window->mapImage, before);
            exportAs(path, filterIndex);
            ExpectFileShows(path, filterIndex, window->mapImage);
        }
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Writes beyond the first few bytes of any file fail, as on a full disk.
class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the process. With the signal
        // ignored, the write fails with EFBIG instead.
        signal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, signal_);
    }

private:
    rlimit saved_{};
    sighandler_t signal_;
};

TEST_F(ImageExportTest, AFailedExportShowsTheErrorAndLeavesTheFolderAsItWas) {
    const std::string existing = dir.file("old.bmp");
    const Bytes oldBytes = {'o', 'l', 'd'};
    WriteBytes(existing, oldBytes);
    const QImage picture = window->mapImage.copy();
    const std::vector<bool> cells = blockedCells();
    const std::set<std::string> before = entries();

    const struct {
        const char* what;
        std::string path;
        bool fullDisk;
        QString error;
    } cases[] = {
        {"a missing folder", dir.file("missing/picture.bmp"), false, "Invalid filename."},
        {"a path under a file", dir.file("map.gat/picture.bmp"), false, "Invalid filename."},
        {"a write that fails", existing, true, QString("I/O error %1.").arg(EFBIG)},
    };
    for (const auto& test : cases) {
        for (int filterIndex : {kBitmap, kJpeg}) {
            SCOPED_TRACE(::testing::Message() << test.what << ", filter " << filterIndex);
            errors.clear();
            {
                // The limit is set only for the full-disk case. Its scope ends before the checks,
                // so ReadBytes and the next cases run without it.
                std::optional<FileSizeLimit> limit;
                if (test.fullDisk) {
                    limit.emplace();
                }
                exportAs(test.path, filterIndex);
            }
            EXPECT_EQ(errors, QStringList{test.error});
            EXPECT_EQ(entries(), before);
            EXPECT_EQ(ReadBytes(existing), oldBytes);
        }
    }
    EXPECT_EQ(window->mapImage, picture);
    EXPECT_EQ(blockedCells(), cells);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// A picture can always be made again, so it is never written over in place: where the
// folder takes no new file, the export fails and a file hard-linked to the old picture keeps
// its bytes.
TEST_F(ImageExportTest, WhereTheFolderTakesNoNewFileTheOldPictureIsLeftAlone) {
    const std::string existing = dir.file("old.bmp");
    const std::string linked = dir.file("notes.txt");
    const Bytes oldBytes = {'o', 'l', 'd'};
    WriteBytes(linked, oldBytes);
    // old.bmp and notes.txt are hard links to the same file, so any write in place over old.bmp
    // would change notes.txt as well.
    ASSERT_EQ(::link(linked.c_str(), existing.c_str()), 0);
    bool refuseNextOpen = false;
    // The hook refuses the first "open" that follows an "access" with EACCES; every other call
    // gets 0.
    SetFileCallHookForTesting([&](std::string_view call) {
        // The new file is opened right after the writer checks for /proc.
        if (call == "access") {
            refuseNextOpen = true;
        } else if (call == "open" && refuseNextOpen) {
            refuseNextOpen = false;
            return EACCES;
        }
        return 0;
    });
    exportAs(existing, kBitmap);
    // The hook is cleared before the checks, so ReadBytes opens the files normally.
    SetFileCallHookForTesting({});
    EXPECT_EQ(errors, QStringList{"File access denied."});
    EXPECT_EQ(ReadBytes(existing), oldBytes);
    EXPECT_EQ(ReadBytes(linked), oldBytes);
}

TEST_F(ImageExportTest, AMapWithoutCellsShowsAMessageAndWritesNothing) {
    // A width of 0 gives a null picture; both filters must show the message and write no file
    // named "picture".
    openMap(writeMap("empty.gat", 0, 3));
    ASSERT_TRUE(window->mapImage.isNull());
    for (int filterIndex : {kBitmap, kJpeg}) {
        exportAs(dir.file("picture"), filterIndex);
    }
    EXPECT_EQ(dialogs->messages,
              QStringList(2, "The map has no cells, so there is no picture to export."));
    EXPECT_EQ(entries(), (std::set<std::string>{"map.gat", "empty.gat"}));
    EXPECT_TRUE(errors.isEmpty());
}

// The real dialog: choosing the JPEG entry makes "jpg" the extension of a name typed without.
TEST_F(ImageExportTest, TheRealDialogGivesATypedNameTheExtensionOfTheChosenFormat) {
    const QString previousFolder = QDir::currentPath();
    // The working folder is the test's temporary folder until it is restored after the export.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path().string())));
    window->setDialogs(std::make_unique<QtDialogs>());
    dialogs = nullptr;  // gone with the scripted dialogs

    bool answered = false;
    // Runs on the next QFileDialog shown. An ASSERT inside the lambda returns only from the
    // lambda, so the test checks answered again afterwards.
    AnswerNextDialog<QFileDialog>([&answered](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(types != nullptr && name != nullptr && types->count() == 2)
            << "the dialog's parts";
        EXPECT_EQ(types->currentText(), "Bitmap image (*.bmp)");
        EXPECT_EQ(name->text(), "map.bmp") << "the map's name, as a picture";
        // Down moves the type box to the second filter, and the dialog changes the offered name's
        // extension to match.
        QTest::keyClick(types, Qt::Key_Down);
        EXPECT_EQ(dialog->selectedNameFilter(), "JPEG image (*.jpg)");
        EXPECT_EQ(name->text(), "map.jpg") << "the name follows the format";
        name->selectAll();
        QTest::keyClicks(name, "picture");
        QTest::keyClick(name, Qt::Key_Return);
        // Waits up to 2000 ms for the dialog to close after Return.
        answered = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000);
        EXPECT_TRUE(answered) << "the dialog did not take the name";
    });
    window->mnExportAsImage->trigger();
    QDir::setCurrent(previousFolder);

    EXPECT_TRUE(answered);
    EXPECT_EQ(entries(), (std::set<std::string>{"map.gat", "picture.jpg"}));
    ExpectFileShows(dir.file("picture.jpg"), kJpeg, window->mapImage);
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
}  // namespace tessvale::testing
