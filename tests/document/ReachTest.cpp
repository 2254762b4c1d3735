// The servers' reading of a map: passable cells, regions, the cheapest walk and the findings,
// on small crafted maps and against plain searches on random ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DocumentReach.h"
#include "MapDocument.h"
#include "ReachAnalysis.h"
#include "ServerCoordinates.h"
#include "ServerRules.h"
#include "ShortestWalk.h"
#include "tools/ReachTool.h"
#include "uGatPort2.h"

namespace tessvale::testing {
namespace {

// A map as rows of the picture from the top: '#' a wall (1), '.' open ground (0), a digit
// that type, 'u' the unknown type 9, 'U' 0x100 (upper bytes, lowest 0), 'V' 0x105 (upper
// bytes, lowest 5), 'X' 0x1FF (upper bytes, lowest unknown).
using Picture = std::vector<std::string>;

// Builds small maps from text pictures and seeded random maps, reads them with ReachAnalysis, and
// checks passable cells, regions, findings and ShortestWalk results. Some checks use hand-worked
// expectations; others compare against PlainPassable, FloodFill and PlainLeastCost, which restate
// the rules directly from the cells. Two coordinate systems meet here: cell queries, region bounds
// and walk points use picture coordinates (x the column, y counted from the top row), while region
// and finding anchors are ServerCell values with y counted from the bottom. The document tests
// paint strokes, undo and redo them, and require ReachAnalysis::update and the ReachTool's kept
// walk to match a whole new reading or search. Each random test fixes its seed, so any change in
// how many draws a helper makes changes every map after it.
std::uint32_t TypeOf(char c) {
    switch (c) {
        case '#':
            return 1;
        case '.':
            return 0;
        case 'u':
            return 9;
        case 'U':
            return 0x100;
        case 'V':
            return 0x105;
        case 'X':
            return 0x1FF;
        default:
            // Digits give their own value, so '5' gives 5 and '3' gives 3; any other unlisted
            // character is also taken as its distance from '0', converted to unsigned.
            return std::uint32_t(c - '0');
    }
}

// Picture row 0 is the top, while the tile's second index counts rows from the bottom, so picture
// row r is tile row height-1-r; in a 4-row map the top picture row is tile row 3. The map's height
// must already be set.
void SetType(TTessvaleMap& map, int column, int pictureRow, std::uint32_t type) {
    TTileRef cell = map.tiles[std::size_t(column)][std::size_t(map.height - 1 - pictureRow)];
    cell.cellType = type;
    // Blocked only for a type of exactly 1; 0x101, whose lowest byte is also 1, is left unblocked
    // here.
    cell.blocked = type == 1;
}

// Width comes from the first row, so the picture must be non-empty and every row as long as the
// first; cellsInFile is width times height, multiplied in 64 bits.
TTessvaleMap MapOf(const Picture& picture) {
    TTessvaleMap map;
    map.height = int(picture.size());
    map.width = int(picture[0].size());
    map.tiles = TTileset(map.width, map.height);
    map.cellsInFile = std::int64_t(map.width) * map.height;
    for (int r = 0; r < map.height; ++r) {
        for (int c = 0; c < map.width; ++c) {
            SetType(map, c, r, TypeOf(picture[std::size_t(r)][std::size_t(c)]));
        }
    }
    return map;
}

// Reads the map's state rows together with the tileset's raw cell bytes. leastRegion goes to the
// constructor and is 10 unless a case gives another, so the 6-cell region in TheLastColumn test is
// reported as a pocket.
ReachAnalysis Analyse(const TTessvaleMap& map, int leastRegion = 10) {
    ReachAnalysis analysis(leastRegion);
    analysis.analyse(StateRowsOf(map), map.tiles.cellBytes());
    return analysis;
}

// kind level cells x,y for each finding, in order.
std::vector<std::string> FindingsOf(const ReachAnalysis& analysis) {
    // Each finding becomes one string, so EXPECT_EQ on the whole vector prints every expected and
    // actual finding when they differ.
    std::vector<std::string> lines;
    for (const Finding& finding : analysis.findings()) {
        lines.push_back(std::string(FindingKindName(finding.kind)) + " " +
                        FindingLevelName(finding.level) + " " + std::to_string(finding.cells) +
                        " " + std::to_string(finding.anchor.x) + "," +
                        std::to_string(finding.anchor.y));
    }
    return lines;
}

// ServerCellOf takes the column, the picture row and the height, and returns y = height-1-row:
// picture row 0 of a 10-row map is y 9. PictureRowOf maps back.
TEST(ServerCoordinatesTest, YCountsFileRowsFromTheBottomOfThePicture) {
    EXPECT_EQ(ServerCellOf(3, 0, 10), (ServerCell{3, 9}));
    EXPECT_EQ(ServerCellOf(0, 9, 10), (ServerCell{0, 0}));
    EXPECT_EQ(PictureRowOf(9, 10), 0);
}

// One crafted map with the findings FindingsOf should render. leastRegion defaults to 3 here, so
// in the pocket case the 2-cell room is reported and the 4-cell one is not.
struct FindingCase {
    const char* name;
    Picture picture;
    std::vector<std::string> findings;
    int leastRegion = 3;
};

// Maps closed by walls on the last column and the top row, unless the case is about them.
TEST(ReachFindingsTest, EachKindAtItsLevel) {
    // Counts and anchors trace from the pictures. In the edge case, the open cells on the top row
    // (columns 1 to 4) and on the last column at picture row 2 make 5, anchored at server 4,1. In
    // the upper-bytes case, U and V make 2, anchored at the V cell, whose server y of 1 is lower
    // than U's 2. With cliffs and water, the single pocket at 1,1 means the type-3 column joins
    // its neighbour while the type-5 column does not.
    const FindingCase cases[] = {
        {"nothing", {"######", "#....#", "#....#", "######"}, {}},
        {"unknown type", {"######", "#u...#", "#...u#", "######"}, {"unknown-type error 2 4,1"}},
        {"pocket", {"######", "#.#..#", "#.#..#", "######"}, {"pocket warning 2 1,1"}},
        {"corner only",
         {"#######", "#..####", "#..####", "###..##", "###..##", "#######"},
         {"corner-only warning 2 2,2"}},
        {"upper bytes, the lowest byte deciding",
         {"######", "#.U..#", "#..V.#", "######"},
         {"upper-bytes warning 2 3,1"}},
        {"upper bytes with an unknown lowest byte",
         {"######", "#.X..#", "#....#", "######"},
         {"unknown-type error 1 2,2", "upper-bytes warning 1 2,2"}},
        {"edge: the last column and the top row",
         {"#....", "#...#", "#....", "#####"},
         {"edge note 5 4,1"}},
        {"cliffs and water", {"######", "#.5.3#", "#.5.3#", "######"}, {"pocket warning 2 1,1"}},
    };
    // The case name is streamed into each failure, since all the cases share one test.
    for (const FindingCase& c : cases) {
        EXPECT_EQ(FindingsOf(Analyse(MapOf(c.picture), c.leastRegion)), c.findings) << c.name;
    }
}

// At 513 by 3 the too-large error counts all 1539 cells. The edge note counts the 3 last-column
// cells plus the 513 top-row cells, less the shared corner: 515, anchored at the lowest
// last-column cell 512,0. Both errors come before the note.
TEST(ReachFindingsTest, TooLargeIsAnErrorAndErrorsComeFirst) {
    TTessvaleMap map;
    map.width = 513;
    map.height = 3;
    map.tiles = TTileset(map.width, map.height);
    SetType(map, 5, 1, 9);
    EXPECT_EQ(FindingsOf(Analyse(map)),
              (std::vector<std::string>{"unknown-type error 1 5,1", "too-large error 1539 0,0",
                                        "edge note 515 512,0"}));
    // 512 on each side raises no error, so the limit lies between 512 and 513.
    map.width = 512;
    map.height = 512;
    map.tiles = TTileset(512, 512);
    EXPECT_FALSE(Analyse(map).hasLevel(FindingLevel::Error));
}

// A map may have no columns or no rows: nothing is passable, and only its size is found.
TEST(ReachFindingsTest, MapsWithoutCells) {
    // Zero width with 600 rows still exceeds 512 rows, so the one finding there is the size, and a
    // search on a grid with no cells finds no walk.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 600}}) {
        TTessvaleMap map;
        map.width = width;
        map.height = height;
        map.tiles = TTileset(width, height);
        const ReachAnalysis analysis = Analyse(map);
        EXPECT_TRUE(analysis.regions().empty());
        EXPECT_EQ(analysis.findings().size(), height > 512 ? 1u : 0u);
        ShortestWalk search;
        EXPECT_FALSE(search.find(analysis.cells(), QPoint(0, 0), QPoint(0, 1)));
    }
}

// Corner contacts are two regions; a diagonal with one side open is one region.
TEST(ReachRegionsTest, TheDiagonalRule) {
    // Two open cells touching only at a corner, with both side cells walls, stay two regions, and
    // no walk joins them.
    const TTessvaleMap corner = MapOf({"#####", "#.###", "##.##", "#####"});
    const ReachAnalysis two = Analyse(corner);
    ASSERT_EQ(two.regions().size(), 2u);
    ShortestWalk search;
    EXPECT_FALSE(search.find(two.cells(), QPoint(1, 1), QPoint(2, 2)));

    // Adding the side cell joins all three. The anchor is server cell (2,1), which is picture row
    // 2, while bounds are in picture coordinates, columns 1 to 2 and rows 1 to 2.
    const TTessvaleMap side = MapOf({"#####", "#..##", "##.##", "#####"});
    const ReachAnalysis one = Analyse(side);
    ASSERT_EQ(one.regions().size(), 1u);
    EXPECT_EQ(one.regions()[0].cells, 3u);
    EXPECT_EQ(one.regions()[0].anchor, (ServerCell{2, 1}));
    EXPECT_EQ(one.regions()[0].bounds, QRect(1, 1, 2, 2));
    // Straight, straight: the diagonal is not open, its other side being a wall.
    const auto walk = search.find(one.cells(), QPoint(1, 1), QPoint(2, 2));
    ASSERT_TRUE(walk);
    // 20 is two straight steps at 10 each.
    EXPECT_EQ(walk->cost, 20);
    EXPECT_EQ(walk->steps(), 2);

    const TTessvaleMap open = MapOf({"#####", "#..##", "#..##", "#####"});
    const auto diagonal = search.find(Analyse(open).cells(), QPoint(1, 1), QPoint(2, 2));
    ASSERT_TRUE(diagonal);
    // With both sides open, one diagonal step of 14 replaces two straight ones, and the walk holds
    // just its two ends.
    EXPECT_EQ(diagonal->cost, 14);
    EXPECT_EQ(diagonal->cells, (std::vector<QPoint>{QPoint(1, 1), QPoint(2, 2)}));
}

TEST(ReachRegionsTest, TheLastColumnAndTheTopRowAreNeverPassable) {
    // A 4x3 all-open map. Dropping column 3 and picture row 0 leaves 3 columns by 2 rows, 6 cells,
    // below the default least region of 10, hence the pocket. The edge note counts the 6 open
    // cells lost: 3 on the last column and 4 on the top row, sharing one.
    const ReachAnalysis analysis = Analyse(MapOf({"....", "....", "...."}));
    ASSERT_EQ(analysis.regions().size(), 1u);
    EXPECT_EQ(analysis.regions()[0].cells, 6u);
    EXPECT_EQ(analysis.regions()[0].bounds, QRect(0, 1, 3, 2));
    // r serves as the row for the last column and as the column for the top row; the top row's
    // cell in column 3 is covered by the first check.
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(analysis.cells().isPassable(QPoint(3, r)));
        EXPECT_FALSE(analysis.cells().isPassable(QPoint(r, 0)));
    }
    EXPECT_EQ(FindingsOf(analysis),
              (std::vector<std::string>{"pocket warning 6 0,0", "edge note 6 3,0"}));
}

TEST(ReachRegionsTest, UnknownAndUpperByteTypesGoByTheirLowestByte) {
    // Painted over: a wall is exactly 1, open ground keeps the upper bytes.
    MapDocument document(MapOf({"#####", "#UVX#", "#U79#", "#####"}));
    ReachAnalysis analysis;
    analysis.analyse(document);
    EXPECT_TRUE(analysis.cells().isPassable(QPoint(1, 1)));
    EXPECT_FALSE(analysis.cells().isPassable(QPoint(2, 1)));
    EXPECT_FALSE(analysis.cells().isPassable(QPoint(3, 1)));
    // Upper bytes count 4: both U cells, V and X. The pocket is the two U cells, anchored at
    // server 1,1 (picture row 2).
    EXPECT_EQ(FindingsOf(analysis),
              (std::vector<std::string>{"unknown-type error 3 2,1", "pocket warning 2 1,1",
                                        "upper-bytes warning 4 1,1"}));
    // One stroke of three paints; update then rereads only the rectangle covering them, given in
    // picture coordinates.
    document.beginStroke();
    document.paintBlock(QRect(1, 1, 1, 1), PaintValue::Wall());
    document.paintBlock(QRect(2, 2, 1, 1), PaintValue::OfType(3).value());
    document.paintBlock(QRect(2, 1, 1, 1), PaintValue::Open());
    document.endStroke();
    analysis.update(document, QRect(1, 1, 2, 2));
    EXPECT_FALSE(analysis.cells().isPassable(QPoint(1, 1)));
    EXPECT_TRUE(analysis.cells().isPassable(QPoint(2, 2)));
    EXPECT_TRUE(analysis.cells().isPassable(QPoint(2, 1)));
    // The painted wall drops its upper bytes while the opened V cell keeps 0x100, so U, that cell
    // and X make 3 upper-byte cells. X and the 9 remain unknown, anchored at the 9 (server 3,1).
    // The lower U cell, the 3 and the opened cell join into a 3-cell pocket.
    EXPECT_EQ(FindingsOf(analysis),
              (std::vector<std::string>{"unknown-type error 2 3,1", "pocket warning 3 1,1",
                                        "upper-bytes warning 3 1,1"}));
    // Without the file's bytes an unknown class is unknown, whatever its lowest byte.
    ReachAnalysis statesOnly;
    // The lower U cell, passable when the bytes were given, is not passable here.
    statesOnly.analyse(document.rows(), nullptr);
    EXPECT_FALSE(statesOnly.cells().isPassable(QPoint(1, 2)));
}

// Random maps of many shapes, types of every kind.
TTessvaleMap RandomMap(std::mt19937& random, int width, int height, int wallPercent) {
    // Each cell takes one draw, and a second draw only when it falls in the other-types band. The
    // lowest wallPercent rolls make walls, the next 8 pick one of the eight other types, and the
    // rest are open ground; at 60% walls that is 60% walls, 8% others and 32% open.
    static const std::uint32_t others[] = {2, 3, 4, 5, 6, 9, 0x100, 0x105};
    TTessvaleMap map;
    map.width = width;
    map.height = height;
    map.tiles = TTileset(width, height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int roll = int(random() % 100);
            const std::uint32_t type = roll < wallPercent       ? 1
                                       : roll < wallPercent + 8 ? others[random() % 8]
                                                                : 0;
            SetType(map, c, r, type);
        }
    }
    return map;
}

// The rules read straight from the cells: the lowest byte of the type, not the last column
// or the top row.
std::vector<bool> PlainPassable(const TTessvaleMap& map) {
    // Indexed by picture row, r*width+c, the order in which the analysis is queried; each tile is
    // fetched through height-1-r, as SetType stores it. The lowest byte alone decides, so 0x105
    // reads as 5 and 0x1FF as 0xFF.
    std::vector<bool> passable(std::size_t(map.width) * std::size_t(map.height));
    for (int r = 0; r < map.height; ++r) {
        for (int c = 0; c < map.width; ++c) {
            const TTile tile = map.tiles[std::size_t(c)][std::size_t(map.height - 1 - r)];
            const std::uint8_t low = std::uint8_t(tile.cellType & 0xFF);
            passable[std::size_t(r * map.width + c)] =
                LowTypeByteIsWalkable(low) && c != map.width - 1 && r != 0;
        }
    }
    return passable;
}

// A plain flood fill's labels, -1 where not passable.
std::vector<int> FloodFill(const std::vector<bool>& passable, int width, int height) {
    // Four neighbours suffice. A diagonal with an open side is joined through that side, and one
    // with both sides walls is two regions, as TheDiagonalRule test requires. Labels are numbered
    // by first cell, row by row from the top, so they need not match the analysis's indices.
    std::vector<int> labels(passable.size(), -1);
    int next = 0;
    for (std::size_t start = 0; start < passable.size(); ++start) {
        if (!passable[start] || labels[start] >= 0) {
            continue;
        }
        std::vector<std::size_t> stack{start};
        labels[start] = next;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            const int c = int(at % std::size_t(width)), r = int(at / std::size_t(width));
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : steps) {
                const int nc = c + step[0], nr = r + step[1];
                // n can be meaningless off the map, but passable[n] and labels[n] are read only
                // after the bounds checks pass, through the short-circuit &&.
                const std::size_t n = std::size_t(nr * width + nc);
                if (nc >= 0 && nr >= 0 && nc < width && nr < height && passable[n] &&
                    labels[n] < 0) {
                    labels[n] = next;
                    stack.push_back(n);
                }
            }
        }
        ++next;
    }
    return labels;
}

TEST(ReachRegionsTest, RegionsMatchAPlainFloodFillOnRandomMaps) {
    std::mt19937 random(26);
    const std::pair<int, int> sizes[] = {{1, 1},  {2, 2},   {1, 40},   {40, 1},   {63, 5},  {64, 7},
                                         {65, 9}, {127, 3}, {130, 31}, {200, 64}, {17, 300}};
    for (const auto& [width, height] : sizes) {
        for (const int walls : {10, 30, 45, 60}) {
            const TTessvaleMap map = RandomMap(random, width, height, walls);
            const ReachAnalysis analysis = Analyse(map);
            const std::vector<bool> passable = PlainPassable(map);
            const std::vector<int> plain = FloodFill(passable, width, height);
            // sizesOf counts each plain region's cells. toMine records the analysis index first
            // seen for each plain label, and every later cell must give the same one, so a plain
            // region split by the analysis fails same. Two plain regions merged show instead as a
            // different region count below.
            std::map<int, int> sizesOf, toMine;
            bool same = true;
            for (int r = 0; r < height; ++r) {
                for (int c = 0; c < width; ++c) {
                    // regionAt gives an index into regions(), negative off passable cells;
                    // isPassable must also agree with the plain rules.
                    const int mine = analysis.labels().regionAt(QPoint(c, r));
                    const int theirs = plain[std::size_t(r * width + c)];
                    same = same && (mine < 0) == (theirs < 0) &&
                           analysis.cells().isPassable(QPoint(c, r)) == (theirs >= 0);
                    if (theirs >= 0) {
                        ++sizesOf[theirs];
                        same = same && toMine.try_emplace(theirs, mine).first->second == mine;
                    }
                }
            }
            EXPECT_TRUE(same) << width << " x " << height << ", " << walls << "% walls";
            ASSERT_EQ(analysis.regions().size(), sizesOf.size());
            for (const auto& [label, cells] : sizesOf) {
                EXPECT_EQ(analysis.regions()[std::size_t(toMine[label])].cells,
                          std::uint64_t(cells));
            }
            // Regions run largest first; the order among equal sizes is not checked.
            EXPECT_TRUE(
                std::is_sorted(analysis.regions().begin(), analysis.regions().end(),
                               [](const Region& a, const Region& b) { return a.cells > b.cells; }));
        }
    }
}

// The least cost by a plain search over the eight steps, every cell settled in turn.
int PlainLeastCost(const std::vector<bool>& passable, int width, int height, QPoint from,
                   QPoint to) {
    // Dijkstra with lazy deletion: a cell may be queued several times, and only its first,
    // cheapest pop settles it. A straight step costs 10; a diagonal costs 14 and is taken only
    // when both cells beside it are passable. Returns -1 when to is never settled. Nothing here
    // checks that from is passable, so the caller must.
    std::vector<int> cost(passable.size(), -1);
    using Entry = std::pair<int, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const auto at = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < width && r < height && passable[std::size_t(r * width + c)];
    };
    open.push({0, std::size_t(from.y() * width + from.x())});
    std::vector<bool> done(passable.size());
    while (!open.empty()) {
        const auto [d, cell] = open.top();
        open.pop();
        if (done[cell]) {
            continue;
        }
        done[cell] = true;
        cost[cell] = d;
        const int c = int(cell % std::size_t(width)), r = int(cell / std::size_t(width));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx || dy) && at(c + dx, r + dy) &&
                    (!(dx && dy) || (at(c + dx, r) && at(c, r + dy)))) {
                    open.push({d + (dx && dy ? 14 : 10), std::size_t((r + dy) * width + c + dx)});
                }
            }
        }
    }
    return cost[std::size_t(to.y() * width + to.x())];
}

TEST(ReachWalkTest, TheShortestWalkMatchesAPlainSearchOnRandomMaps) {
    std::mt19937 random(14);
    ShortestWalk search;
    int walks = 0;
    for (int round = 0; round < 60; ++round) {
        // Sides from 2 to 61, walls below 45%, five random pairs per map. An end that is a wall,
        // on the last column or on the top row must give no walk.
        const int width = 2 + int(random() % 60), height = 2 + int(random() % 60);
        const TTessvaleMap map = RandomMap(random, width, height, int(random() % 45));
        const ReachAnalysis analysis = Analyse(map);
        const std::vector<bool> passable = PlainPassable(map);
        for (int pair = 0; pair < 5; ++pair) {
            const QPoint from(int(random() % width), int(random() % height));
            const QPoint to(int(random() % width), int(random() % height));
            const auto walk = search.find(analysis.cells(), from, to);
            if (!passable[std::size_t(from.y() * width + from.x())] ||
                !passable[std::size_t(to.y() * width + to.x())]) {
                EXPECT_FALSE(walk);
                continue;
            }
            const int plain = PlainLeastCost(passable, width, height, from, to);
            // A walk exists exactly when the plain search reaches the end, and exactly when both
            // ends share a region.
            ASSERT_EQ(walk.has_value(), plain >= 0) << round;
            EXPECT_EQ(walk.has_value(),
                      analysis.labels().regionAt(from) == analysis.labels().regionAt(to));
            if (!walk) {
                continue;
            }
            ++walks;
            EXPECT_EQ(walk->cost, plain);
            ASSERT_EQ(walk->cells.front(), from);
            ASSERT_EQ(walk->cells.back(), to);
            // Each step one of the eight, on passable cells, a diagonal with both sides open.
            int cost = 0;
            for (std::size_t i = 1; i < walk->cells.size(); ++i) {
                const QPoint a = walk->cells[i - 1], b = walk->cells[i];
                const QPoint d = b - a;
                ASSERT_TRUE(std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1 && d != QPoint());
                ASSERT_TRUE(analysis.cells().isPassable(b));
                if (d.x() != 0 && d.y() != 0) {
                    ASSERT_TRUE(analysis.cells().isPassable(QPoint(b.x(), a.y())));
                    ASSERT_TRUE(analysis.cells().isPassable(QPoint(a.x(), b.y())));
                }
                cost += d.x() != 0 && d.y() != 0 ? 14 : 10;
            }
            EXPECT_EQ(cost, walk->cost);
        }
    }
    // More than 100 walks keeps the checks from passing only because few pairs were joined.
    EXPECT_GT(walks, 100);
}

// The Reach tool keeps its walk through strokes that cannot make it dearer or a cheaper one
// possible: after each stroke, undo and redo what it shows is a walk by the rules, and as cheap
// as a new search finds.
TEST(ReachWalkTest, TheWalkShownFollowsStrokesAsANewSearchWouldFindIt) {
    // A seeded 160x100 map with 20% walls. The plain press sets the start of the tool's walk and
    // the Shift press sets its end.
    std::mt19937 random(31);
    MapDocument document(RandomMap(random, 160, 100, 20));
    DocumentReach reach(document);
    ReachTool tool(document, reach);
    const QPoint from(3, 50), to(150, 40);
    tool.press(from, PaintValue::Open(), {});
    tool.press(to, PaintValue::Open(), Qt::ShiftModifier);
    ShortestWalk search;
    int walks = 0;
    // An ASSERT inside a lambda returns only from the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto check = [&](const char* when) {
        const ReachAnalysis& analysis = reach.analysis();
        const auto fresh = search.find(analysis.cells(), from, to);
        // The kept walk may take other cells than the fresh one, but it must cost the same and
        // obey every step rule.
        ASSERT_EQ(tool.walk().has_value(), fresh.has_value()) << when;
        if (!fresh) {
            return;
        }
        ++walks;
        EXPECT_EQ(tool.walk()->cost, fresh->cost) << when;
        const std::vector<QPoint>& cells = tool.walk()->cells;
        ASSERT_EQ(cells.front(), from);
        ASSERT_EQ(cells.back(), to);
        int cost = 0;
        for (std::size_t i = 1; i < cells.size(); ++i) {
            const QPoint a = cells[i - 1], b = cells[i], d = b - a;
            ASSERT_TRUE(std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1 && d != QPoint()) << when;
            ASSERT_TRUE(analysis.cells().isPassable(b)) << when;
            if (d.x() != 0 && d.y() != 0) {
                ASSERT_TRUE(analysis.cells().isPassable(QPoint(b.x(), a.y()))) << when;
                ASSERT_TRUE(analysis.cells().isPassable(QPoint(a.x(), b.y()))) << when;
            }
            cost += d.x() != 0 && d.y() != 0 ? 14 : 10;
        }
        EXPECT_EQ(cost, tool.walk()->cost) << when;
    };
    // The ends stay open ground, so there is a walk whenever the rooms between them allow.
    const auto keepEndsOpen = [&] {
        document.beginStroke();
        document.paintBlock(QRect(from, QSize(1, 1)), PaintValue::Open());
        document.paintBlock(QRect(to, QSize(1, 1)), PaintValue::Open());
        document.endStroke();
    };
    keepEndsOpen();
    tool.refresh();
    ASSERT_NO_FATAL_FAILURE(check("at first"));
    // 300 strokes of squares 1 to 4 cells on a side, walls two times in three; every seventh
    // stroke is followed by an undo and a redo.
    for (int stroke = 0; stroke < 300; ++stroke) {
        const int side = 1 + int(random() % 4);
        const QRect cells(int(random() % 160), int(random() % 100), side, side);
        document.beginStroke();
        document.paintBlock(cells, random() % 3 ? PaintValue::Wall() : PaintValue::Open());
        document.endStroke();
        keepEndsOpen();
        tool.refresh();
        ASSERT_NO_FATAL_FAILURE(check("after a stroke"));
        if (stroke % 7 == 6) {
            document.undo();
            tool.refresh();
            ASSERT_NO_FATAL_FAILURE(check("after undo"));
            document.redo();
            tool.refresh();
            ASSERT_NO_FATAL_FAILURE(check("after redo"));
        }
    }
    EXPECT_GT(walks, 100);
}

// A straight walk costs no more than the least any walk between its ends can: a wall on it
// is no cheaper way, and must not leave it standing.
TEST(ReachWalkTest, AWallOnAStraightWalkSendsItRound) {
    MapDocument document(MapOf(Picture(10, std::string(20, '.'))));
    DocumentReach reach(document);
    ReachTool tool(document, reach);
    tool.press(QPoint(1, 4), PaintValue::Open(), {});
    tool.press(QPoint(15, 4), PaintValue::Open(), Qt::ShiftModifier);
    ASSERT_TRUE(tool.walk());
    // From column 1 to 15 along row 4: 14 straight steps at 10.
    ASSERT_EQ(tool.walk()->cost, 140);
    document.beginStroke();
    document.paintBlock(QRect(8, 4, 1, 1), PaintValue::Wall());
    document.endStroke();
    tool.refresh();
    ASSERT_TRUE(tool.walk());
    // The diagonals touching the wall cell are closed, so the way round leaves row 4 at column 6.
    // Five straight steps, a diagonal to column 7 of a neighbouring row, 2 straight steps along it
    // and a diagonal back to (10,4), then 5 straight: 12 steps of 10 plus 2 of 14 make 148.
    EXPECT_EQ(std::count(tool.walk()->cells.begin(), tool.walk()->cells.end(), QPoint(8, 4)), 0);
    EXPECT_EQ(tool.walk()->cost, 148);  // two diagonals round it, each beside no wall
}

// After strokes, undo and redo the rows kept and read again give what a whole new reading
// gives.
TEST(ReachUpdateTest, AnUpdateAfterEachStrokeMatchesAWholeReading) {
    std::mt19937 random(7);
    // After every step, the rows kept by update are compared with a fresh ReachAnalysis of the
    // same document and least region 5.
    MapDocument document(RandomMap(random, 150, 90, 35));
    ReachAnalysis kept(5);
    kept.analyse(document);
    const auto compare = [&](const char* when) {
        ReachAnalysis whole(5);
        whole.analyse(document);
        // Regions are compared index by index, so update must reproduce the same order, ties
        // included, and the same findings in the same order.
        ASSERT_EQ(kept.regions().size(), whole.regions().size()) << when;
        for (std::size_t i = 0; i < whole.regions().size(); ++i) {
            EXPECT_EQ(kept.regions()[i].cells, whole.regions()[i].cells) << when;
            EXPECT_EQ(kept.regions()[i].anchor, whole.regions()[i].anchor) << when;
            EXPECT_EQ(kept.regions()[i].bounds, whole.regions()[i].bounds) << when;
        }
        EXPECT_EQ(kept.findings(), whole.findings()) << when;
    };
    for (int stroke = 0; stroke < 40; ++stroke) {
        // Rectangles up to 12x12 from any cell, so many run past the right or bottom edge. update
        // is given the stroke's rectangle again after undo and after redo.
        const QRect cells(int(random() % 150), int(random() % 90), 1 + int(random() % 12),
                          1 + int(random() % 12));
        document.beginStroke();
        document.paintBlock(cells, random() % 2 ? PaintValue::Wall() : PaintValue::Open());
        document.endStroke();
        kept.update(document, cells);
        compare("after a stroke");
        if (stroke % 5 == 4) {
            document.undo();
            kept.update(document, cells);
            compare("after undo");
            document.redo();
            kept.update(document, cells);
            compare("after redo");
        }
    }
}

}  // namespace
}  // namespace tessvale::testing
