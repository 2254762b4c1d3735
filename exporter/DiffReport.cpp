/*
 * Turns a MapComparison into the text --diff prints: one line per changed region followed by a
 * summary line, or a single JSON object built by string concatenation. Small helpers render a
 * possibly absent cell type as "none" for people or null for JSON, and an empty path as null. The
 * JSON lists each region with its type-change counts, then single cells read by index from the
 * comparison, at most maxCells of them.
 */
#include "DiffReport.h"

#include <algorithm>

#include "MapInfo.h"

namespace tessvale {
namespace {

// A type without a value means that map has no such cell, shown as the word "none".
std::string TypeText(const MaybeType& type) {
    return type ? std::to_string(*type) : "none";
}

// For JSON a missing type is the bare literal null, not a quoted string.
std::string TypeJson(const MaybeType& type) {
    return type ? std::to_string(*type) : "null";
}

// An empty path marks the side a pair lacks, so it becomes null rather than an empty JSON string.
std::string PathJson(const std::string& path) {
    return path.empty() ? "null" : JsonString(path);
}

std::string Cells(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " cell" : " cells");
}

// The head reads "AFTER: N cells at x0,y0-x1,y1:", e.g. "new.gat: 312 cells at 4,7-20,19:".
std::string RegionLine(const std::string& after, const ChangedRegion& region) {
    std::string line = after + ": " + Cells(region.cells) + " at " + std::to_string(region.x0) +
                       "," + std::to_string(region.y0) + "-" + std::to_string(region.x1) + "," +
                       std::to_string(region.y1) + ":";
    const char* separator = " types ";
    for (const TypeChange& change : region.types) {
        line += separator + TypeText(change.before) + " -> " + TypeText(change.after) + " (" +
                std::to_string(change.cells) + ")";
        // The first change follows " types "; each later one is joined by ", ", giving "types 0 ->
        // 1 (300), 0 -> 5 (12)".
        separator = ", ";
    }
    // Heights appear only when some changed, after "; " when there is a type list, or after a
    // plain space when the region changed heights only.
    if (region.heightCells > 0) {
        line += std::string(region.types.empty() ? " " : "; ") + "heights " +
                std::to_string(region.heightCells);
    }
    return line;
}

std::string SizeOf(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string SizesText(const MapComparison& comparison) {
    return SizeOf(comparison.beforeWidth(), comparison.beforeHeight()) + " vs " +
           SizeOf(comparison.afterWidth(), comparison.afterHeight());
}

}  // namespace

std::vector<std::string> DiffLines(const std::string& before, const std::string& after,
                                   const MapComparison& comparison) {
    std::vector<std::string> lines;
    // Equal maps print nothing at all, not even the summary.
    if (comparison.equal()) {
        return lines;
    }
    for (const ChangedRegion& region : comparison.regions()) {
        lines.push_back(RegionLine(after, region));
    }
    const std::size_t regions = comparison.regions().size();
    const std::uint64_t cells = comparison.changedCells();
    // Singular or plural is chosen per count, e.g. one cell in one region reads "1 cell differs
    // from OLD in 1 region".
    std::string summary = after + ": " + Cells(cells) + (cells == 1 ? " differs" : " differ") +
                          " from " + before + " in " + std::to_string(regions) +
                          (regions == 1 ? " region" : " regions") + " (types " +
                          std::to_string(comparison.typeCells()) + ", heights " +
                          std::to_string(comparison.heightCells()) + ")";
    // The sizes are added only when the maps differ in size.
    if (!comparison.sameSize()) {
        summary += "; sizes " + SizesText(comparison);
    }
    lines.push_back(summary);
    return lines;
}

std::string DiffJson(const std::string& before, const std::string& after,
                     const MapComparison& comparison, int maxCells) {
    // "sizes" is always a JSON string: the word same, or "W x H vs W x H".
    std::string json = "{\"old\": " + PathJson(before) + ", \"new\": " + PathJson(after) +
                       ", \"width\": " + std::to_string(comparison.width()) +
                       ", \"height\": " + std::to_string(comparison.height()) + ", \"sizes\": \"" +
                       (comparison.sameSize() ? std::string("same") : SizesText(comparison)) +
                       "\", \"typeCells\": " + std::to_string(comparison.typeCells()) +
                       ", \"heightCells\": " + std::to_string(comparison.heightCells()) +
                       ", \"regions\": [";
    // The separator starts empty so the first region has no leading comma, then becomes ", " for
    // the rest.
    const char* separator = "";
    for (const ChangedRegion& region : comparison.regions()) {
        json += separator;
        json += "{\"cells\": " + std::to_string(region.cells) + ", \"bounds\": [" +
                std::to_string(region.x0) + ", " + std::to_string(region.y0) + ", " +
                std::to_string(region.x1) + ", " + std::to_string(region.y1) + "], \"types\": [";
        const char* inner = "";
        for (const TypeChange& change : region.types) {
            json += inner;
            json += "[" + TypeJson(change.before) + ", " + TypeJson(change.after) + ", " +
                    std::to_string(change.cells) + "]";
            inner = ", ";
        }
        json += "]}";
        separator = ", ";
    }
    json += "], \"cells\": [";
    // Lists the smaller of the changed cells and maxCells, e.g. 12000 changed with maxCells 10000
    // lists indexes 0 to 9999.
    const std::uint64_t listed =
        std::min<std::uint64_t>(comparison.changedCells(), std::uint64_t(maxCells));
    for (std::uint64_t i = 0; i < listed; ++i) {
        const CellDifference cell = comparison.cell(std::size_t(i));
        json += (i == 0 ? "[" : ", [") + std::to_string(cell.x) + ", " + std::to_string(cell.y) +
                ", " + TypeJson(cell.before) + ", " + TypeJson(cell.after) + "]";
    }
    json += "]";
    // "truncated" is written only when cells were left out, and never as false.
    if (listed < comparison.changedCells()) {
        json += ", \"truncated\": true";
    }
    return json + "}";
}

// Both paths are kept in the error object so a reader can match it to its pair.
std::string DiffErrorJson(const std::string& before, const std::string& after,
                          const std::string& error) {
    return "{\"old\": " + PathJson(before) + ", \"new\": " + PathJson(after) +
           ", \"error\": " + JsonString(error) + "}";
}

std::string DiffOnlyJson(const std::string& before, const std::string& after) {
    return "{\"old\": " + PathJson(before) + ", \"new\": " + PathJson(after) + "}";
}

}  // namespace tessvale
