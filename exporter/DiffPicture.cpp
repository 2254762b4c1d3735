#include "DiffPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "FileIo.h"
#include "MapPicture.h"
#include "PictureFile.h"
#include "ServerCoordinates.h"

namespace tessvale {
namespace {

// Cells are drawn through a table of their own: the class of the type shown (0 to 7), 8 more
// for a changed cell, and one entry for a cell of neither map.
constexpr std::uint8_t kChanged = 8;
constexpr std::uint8_t kNeither = 16;

// A fifth of the colour, so that a changed cell of any colour, the barrier grey too, stands
// out from the rest.
QRgb Dimmed(QRgb colour) {
    return qRgb(qRed(colour) * 3 / 16, qGreen(colour) * 3 / 16, qBlue(colour) * 3 / 16);
}

// The class the map shows the cell in, as a freshly loaded map does.
std::uint8_t ClassAt(const ComparedCells& map, std::int32_t x, std::int32_t y) {
    return StateClass(UnpaintedState(map.typeAt(x, y)));
}

}  // namespace

QImage DrawDiffPicture(const MapComparison& comparison, int zoom, const StateColours& colours) {
    const std::int32_t width = comparison.width(), height = comparison.height();
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("The maps have no cells, so there is no picture to write.");
    }
    const ComparedCells& before = comparison.before();
    const ComparedCells& after = comparison.after();
    std::vector<std::uint8_t> cells(std::size_t(width) * std::size_t(height), kNeither);
    const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
        return cells[std::size_t(PictureRowOf(y, height)) * std::size_t(width) + std::size_t(x)];
    };
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (x < after.width && y < after.height) {
                at(x, y) = ClassAt(after, x, y);
            } else if (x < before.width && y < before.height) {
                at(x, y) = ClassAt(before, x, y);
            }
        }
    }
    for (std::size_t i = 0; i < comparison.changedCells(); ++i) {
        const CellDifference cell = comparison.cell(i);
        at(cell.x, cell.y) |= kChanged;
    }
    StateColours table{};
    for (std::uint8_t c = 0; c < kChanged; ++c) {
        table[c] = Dimmed(colours[c]);
        table[kChanged + c] = colours[c];
    }
    table[kNeither] = qRgb(0, 0, 0);
    QImage picture = NewPicture(std::int64_t(width) * zoom, std::int64_t(height) * zoom);
    DrawPicture(StateRows::OfPictureOrder(cells.data(), width, height), zoom, table, picture);
    if (zoom < 2) {
        return picture;
    }
    // The outline: the pixels along each side of a changed cell that no changed cell touches.
    const auto changed = [&](std::int32_t c, std::int32_t r) {
        return c >= 0 && r >= 0 && c < width && r < height &&
               (cells[std::size_t(r) * std::size_t(width) + std::size_t(c)] & kChanged) != 0 &&
               cells[std::size_t(r) * std::size_t(width) + std::size_t(c)] != kNeither;
    };
    for (std::size_t i = 0; i < comparison.changedCells(); ++i) {
        const CellDifference cell = comparison.cell(i);
        const std::int32_t c = cell.x, r = PictureRowOf(cell.y, height);
        const int left = c * zoom, top = r * zoom, right = left + zoom - 1, bottom = top + zoom - 1;
        const auto line = [&picture](int x0, int y0, int x1, int y1) {
            for (int y = y0; y <= y1; ++y) {
                auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = x0; x <= x1; ++x) {
                    row[x] = kDiffOutline;
                }
            }
        };
        if (!changed(c, r - 1)) {
            line(left, top, right, top);
        }
        if (!changed(c, r + 1)) {
            line(left, bottom, right, bottom);
        }
        if (!changed(c - 1, r)) {
            line(left, top, left, bottom);
        }
        if (!changed(c + 1, r)) {
            line(right, top, right, bottom);
        }
    }
    return picture;
}

void WriteDiffPicture(const QImage& picture, const std::string& path) {
    const auto endsWith = [&path](const char* suffix) {
        const std::string lower = QString::fromStdString(path).toLower().toStdString();
        return lower.ends_with(suffix);
    };
    if (endsWith(".bmp")) {
        WritePictureFile(picture, PictureFormat::Bmp, path, Durability::Unflushed, Links::Replace,
                         InPlaceWrites::Refused);
        return;
    }
    if (endsWith(".jpg") || endsWith(".jpeg")) {
        WritePictureFile(picture, PictureFormat::Jpeg, path, Durability::Unflushed, Links::Replace,
                         InPlaceWrites::Refused);
        return;
    }
    // Qt's PNG encoder: the picture is true colour, which the indexed writer of the exports
    // does not make.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        throw std::runtime_error("The picture could not be encoded as PNG.");
    }
    AtomicFileWriter file(path, Durability::Unflushed, Links::Replace, InPlaceWrites::Refused);
    file.write(bytes.constData(), std::size_t(bytes.size()));
    file.commit();
}

}  // namespace tessvale
