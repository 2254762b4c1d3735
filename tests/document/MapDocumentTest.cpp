// The document behind the window: strokes, their undo and redo, and the saved state.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <type_traits>

#include "GatBytes.h"
#include "MapDocument.h"
#include "TempDir.h"

namespace tessvale::testing {

// Allocations fail while this is set, so a test can run out of memory at one exact place.
bool allocationsFail = false;
// Every allocation asked for, failed ones included.
std::size_t allocationsAsked = 0;

}  // namespace tessvale::testing

// Every form of new and delete, replaced together so that each block is made and freed by
// the same pair (malloc and free), whatever a sanitizer puts in their place otherwise.
namespace {

void* Allocate(std::size_t size) {
    ++tessvale::testing::allocationsAsked;
    if (tessvale::testing::allocationsFail) {
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace tessvale::testing {
namespace {

// Every cell's blocked and painted flags and the compact copy, in picture order.
struct State {
    std::vector<std::uint8_t> flags;
    PictureCells cells;
    bool operator==(const State&) const = default;
};

State StateOf(const MapDocument& document) {
    State state{{}, document.cells()};
    for (int r = 0; r < document.height(); ++r) {
        const TTileRow row = document.map().tiles.row(std::size_t(document.height() - 1 - r));
        for (std::size_t c = 0; c < row.size(); ++c) {
            state.flags.push_back(std::uint8_t(row[c].blocked | row[c].painted << 1));
        }
    }
    return state;
}

class MapDocumentTest : public ::testing::Test {
protected:
    // A map whose cells are barriers (type 1), open ground (0) and type 5, mixed.
    MapDocument Open(int width, int height) {
        std::vector<std::uint32_t> types;
        for (int i = 0; i < width * height; ++i) {
            types.push_back(std::uint32_t(i % 3 == 0 ? 1 : i % 3 == 1 ? 0 : 5));
        }
        WriteBytes(dir.file("map.gat"), GatWithTypes(width, height, types));
        TTessvaleMap map;
        LoadMap(dir.file("map.gat"), map);
        return MapDocument(std::move(map));
    }

    static void Stroke(MapDocument& document,
                       std::initializer_list<std::pair<QRect, bool>> blocks) {
        document.beginStroke();
        for (const auto& [block, blocked] : blocks) {
            document.paintBlock(block, blocked);
        }
        document.endStroke();
    }

    TempDir dir;
};

TEST_F(MapDocumentTest, UndoAndRedoPutBackExactlyWhatEachStrokeChanged) {
    MapDocument document = Open(9, 7);
    std::vector<State> states{StateOf(document)};
    // Blocks that overlap, cross the map's edges and change their mind within a stroke.
    Stroke(document, {{QRect(1, 1, 3, 3), true}, {QRect(2, 2, 3, 3), false}});
    states.push_back(StateOf(document));
    Stroke(document, {{QRect(-2, 5, 20, 20), true}});
    states.push_back(StateOf(document));
    Stroke(document, {{QRect(0, 0, 1, 1), false}, {QRect(8, 0, 1, 1), true}});
    states.push_back(StateOf(document));
    for (std::size_t i = 1; i < states.size(); ++i) {
        EXPECT_NE(states[i], states[i - 1]) << "stroke " << i << " changed cells";
    }

    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            const ChangedCells changed = document.undo();
            EXPECT_EQ(StateOf(document), states[i - 1]) << "undo to " << i - 1;
            EXPECT_FALSE(changed.runs.empty());
        }
        EXPECT_FALSE(document.canUndo());
        EXPECT_TRUE(document.undo().runs.empty()) << "nothing left to undo";
        for (std::size_t i = 1; i < states.size(); ++i) {
            document.redo();
            EXPECT_EQ(StateOf(document), states[i]) << "redo to " << i;
        }
        EXPECT_FALSE(document.canRedo());
    }
}

TEST_F(MapDocumentTest, TheChangedCellsAreTheRunsOfTheStroke) {
    MapDocument document = Open(10, 6);
    Stroke(document, {{QRect(2, 1, 3, 2), true}});
    const ChangedCells changed = document.undo();
    std::vector<std::uint64_t> cells;
    for (const CellRun& run : changed.runs) {
        for (int i = 0; i < run.length; ++i) {
            cells.push_back(std::uint64_t(run.row) * 10 + std::uint64_t(run.column + i));
        }
    }
    EXPECT_EQ(changed.cells, cells.size());
    // Every cell of the block: those that were barriers already are painted now.
    std::vector<std::uint64_t> expected;
    for (int r = 1; r <= 2; ++r) {
        for (int c = 2; c <= 4; ++c) {
            expected.push_back(std::uint64_t(r) * 10 + std::uint64_t(c));
        }
    }
    EXPECT_EQ(cells, expected) << "painted marks even a barrier painted barrier";
    EXPECT_EQ(changed.bounds, QRect(2, 1, 3, 2));
}

TEST_F(MapDocumentTest, AStrokeThatChangesNothingIsNoStep) {
    MapDocument document = Open(4, 4);
    Stroke(document, {{QRect(0, 0, 2, 2), false}});
    Stroke(document, {{QRect(0, 0, 2, 2), false}, {QRect(1, 1, 1, 1), false}});
    EXPECT_EQ(document.history().steps(), 1u);
    Stroke(document,
           {{QRect(3, 3, 1, 1), true}, {QRect(3, 3, 1, 1), false}, {QRect(3, 3, 1, 1), true}});
    EXPECT_EQ(document.history().steps(), 2u) << "changed back and forth, but changed";
}

TEST_F(MapDocumentTest, TheUnsavedStateFollowsTheHistory) {
    MapDocument document = Open(5, 5);
    EXPECT_FALSE(document.hasUnsavedChanges());
    document.beginStroke();
    document.paintBlock(QRect(0, 0, 1, 1), false);
    EXPECT_TRUE(document.hasUnsavedChanges()) << "a stroke under way counts";
    document.endStroke();

    document.undo();
    EXPECT_FALSE(document.hasUnsavedChanges()) << "back to the state opened";
    document.redo();
    EXPECT_TRUE(document.hasUnsavedChanges());
    document.save(dir.file("saved.gat"));
    EXPECT_FALSE(document.hasUnsavedChanges());
    document.undo();
    EXPECT_TRUE(document.hasUnsavedChanges()) << "the file holds the stroke";
    document.redo();
    EXPECT_FALSE(document.hasUnsavedChanges());

    // The saved state is dropped with the steps a new stroke replaces.
    document.undo();
    Stroke(document, {{QRect(4, 4, 1, 1), true}});
    EXPECT_TRUE(document.hasUnsavedChanges());
    document.undo();
    EXPECT_TRUE(document.hasUnsavedChanges()) << "neither state is the one saved";
}

// A save while a button is still held (its release lost behind an error box, say): at every
// step after it, the document says saved exactly when the file holds what it shows.
TEST_F(MapDocumentTest, ASaveDuringAStrokeNamesTheStateItWrote) {
    const struct {
        const char* what;
        const char* steps;  // b: begin a stroke, 1 and 2: paint a block, s: save, e: end,
                            // u: undo, r: redo
    } cases[] = {
        {"saved, ended, undone", "b1seuru"},
        {"saved, painted on, ended, undone twice and redone", "b1s2euurr"},
        {"saved twice in one stroke", "b1s2s1euuu"},
        {"painted on after the save: unsaved, and nothing to undo until the stroke ends", "b1s2ue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MapDocument document = Open(5, 5);
        std::string saved = dir.file("map.gat");
        int saves = 0;
        for (const char* step = c.steps; *step != '\0'; ++step) {
            SCOPED_TRACE(::testing::Message() << "after " << std::string(c.steps, step + 1));
            switch (*step) {
                case 'b':
                    document.beginStroke();
                    break;
                case '1':
                    document.paintBlock(QRect(0, 0, 2, 2), false);
                    break;
                case '2':
                    document.paintBlock(QRect(3, 3, 2, 2), true);
                    break;
                case 's':
                    saved = dir.file("saved" + std::to_string(++saves) + ".gat");
                    document.save(saved);
                    break;
                case 'e':
                    document.endStroke();
                    break;
                case 'u':
                    document.undo();
                    break;
                case 'r':
                    document.redo();
                    break;
            }
            SaveMap(document.map(), dir.file("shown.gat"));
            const bool fileHoldsTheMap = ReadBytes(dir.file("shown.gat")) == ReadBytes(saved);
            EXPECT_EQ(document.hasUnsavedChanges(), !fileHoldsTheMap);
        }
    }
}

// Undone and saved, the map is written exactly as it was opened, types 5 included.
TEST_F(MapDocumentTest, AllUndoneASaveWritesTheFileAsOpened) {
    MapDocument document = Open(6, 4);
    Stroke(document, {{QRect(0, 0, 6, 2), false}});
    document.save(dir.file("painted.gat"));
    Stroke(document, {{QRect(0, 1, 6, 3), true}});
    document.undo();
    document.undo();
    document.save(dir.file("undone.gat"));
    EXPECT_EQ(ReadBytes(dir.file("undone.gat")), ReadBytes(dir.file("map.gat")));
    EXPECT_NE(ReadBytes(dir.file("painted.gat")), ReadBytes(dir.file("map.gat")));
}

TEST_F(MapDocumentTest, TheHistoryIsCappedAndDropsItsOldestStepsFirst) {
    MapDocument document = Open(64, 64);
    const State opened = StateOf(document);
    Stroke(document, {{QRect(0, 0, 64, 8), true}});
    const std::size_t stepBytes = document.history().bytes();
    document.setHistoryLimit(stepBytes * 3 + 16);  // later steps start further in: a byte more
    for (int i = 1; i < 6; ++i) {
        Stroke(document, {{QRect(0, 8 * i, 64, 8), true}});
    }
    EXPECT_LE(document.history().bytes(), stepBytes * 3 + 16);
    EXPECT_EQ(document.history().steps(), 3u);
    while (document.canUndo()) {
        document.undo();
    }
    const State undone = StateOf(document);
    EXPECT_NE(undone, opened) << "the three oldest strokes stay";
    for (int r = 0; r < 64; ++r) {
        const bool kept = r < 24;
        EXPECT_EQ(undone.flags[std::size_t(r) * 64] >> 1,
                  kept ? 1 : opened.flags[std::size_t(r) * 64] >> 1)
            << "picture row " << r;
    }
    EXPECT_TRUE(document.hasUnsavedChanges()) << "the state opened cannot be reached again";
}

// A stroke of a wide brush dragged over the map: well under 2 bytes a changed cell.
TEST_F(MapDocumentTest, AStepHoldsLittleMoreThanHalfAByteACell) {
    MapDocument document = Open(256, 256);
    document.beginStroke();
    for (int step = 0; step < 236; ++step) {
        document.paintBlock(QRect(step, step / 3, 20, 20), step % 50 < 40);
    }
    document.endStroke();
    const std::size_t changed = document.undo().cells;
    document.redo();
    ASSERT_GT(changed, 4000u);
    EXPECT_LE(document.history().bytes(), 2 * changed);
    EXPECT_LE(double(document.history().bytes()) / double(changed), 0.75);
}

// With no memory for its step, a stroke stays painted, cannot be undone, and leaves the map
// unsaved, so that nothing drops it without a question.
TEST_F(MapDocumentTest, AStrokeWithNoMemoryForItsStepLeavesTheMapUnsaved) {
    MapDocument document = Open(8, 8);
    Stroke(document, {{QRect(0, 0, 2, 2), false}});
    document.save(dir.file("saved.gat"));
    ASSERT_FALSE(document.hasUnsavedChanges());
    document.beginStroke();
    document.paintBlock(QRect(4, 4, 3, 3), true);
    const State painted = StateOf(document);
    allocationsFail = true;
    bool failed = false;
    try {
        document.endStroke();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    allocationsFail = false;
    EXPECT_TRUE(failed);
    EXPECT_EQ(StateOf(document), painted);
    EXPECT_TRUE(document.hasUnsavedChanges());
    EXPECT_FALSE(document.canUndo()) << "the history went with the step it had no room for";
    Stroke(document, {{QRect(0, 7, 1, 1), true}});
    EXPECT_TRUE(document.canUndo()) << "and the next stroke is a step again";
}

// A failed open swaps the old document back from within a failure path, so the swap must
// not ask for memory at all: every allocation fails around it, and none may be asked for.
TEST_F(MapDocumentTest, SwappingDocumentsAllocatesNothing) {
    static_assert(noexcept(std::declval<MapDocument&>().swap(std::declval<MapDocument&>())));
    MapDocument first = Open(3, 2);
    Stroke(first, {{QRect(0, 0, 1, 1), false}});
    first.beginStroke();
    first.paintBlock(QRect(2, 1, 1, 1), true);  // a stroke in progress goes along too
    const State firstState = StateOf(first);
    MapDocument second = Open(4, 5);
    const State secondState = StateOf(second);

    const std::size_t asked = allocationsAsked;
    allocationsFail = true;
    first.swap(second);
    allocationsFail = false;
    EXPECT_EQ(allocationsAsked, asked);

    EXPECT_EQ(StateOf(first), secondState);
    EXPECT_EQ(StateOf(second), firstState);
    EXPECT_FALSE(first.hasUnsavedChanges());
    EXPECT_TRUE(second.hasUnsavedChanges());
    EXPECT_TRUE(second.strokeInProgress());
    second.endStroke();
    ASSERT_TRUE(second.canUndo());
    second.undo();
    second.undo();
    EXPECT_FALSE(second.hasUnsavedChanges()) << "its history came along whole";

    MapDocument empty;
    const std::size_t askedBefore = allocationsAsked;
    allocationsFail = true;
    first.swap(empty);
    allocationsFail = false;
    EXPECT_EQ(allocationsAsked, askedBefore);
    EXPECT_EQ(first.width(), 0);
    EXPECT_EQ(StateOf(empty), secondState);
}

}  // namespace
}  // namespace tessvale::testing
