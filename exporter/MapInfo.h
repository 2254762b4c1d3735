#pragma once

// The --info line of a map, as text or as one JSON object.

#include <string>

#include "MapCellsReader.h"

namespace tessvale {

// "maps/a.gat: header 47 52 41 54 01 02; 400 x 300; types 0: 119000, 1: 1000; barriers 1000"
std::string InfoText(const std::string& path, const MapCells& map);

// {"path":"maps/a.gat","name":"a.gat","header":[71,82,65,84,1,2],"width":400,"height":300,
//  "types":{"0":119000,"1":1000},"barriers":1000}
std::string InfoJson(const std::string& path, const MapCells& map);

// text as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD, so that
// every line is valid JSON whatever a file is called.
std::string JsonString(const std::string& text);

}  // namespace tessvale
