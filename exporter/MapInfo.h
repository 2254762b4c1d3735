#pragma once

// The --info line of a map, as text or as one JSON object.

#include <string>

#include "uGatPort2.h"

namespace tessvale {

// "maps/a.gat: header 47 52 41 54 01 02; 400 x 300; types 0: 119000, 1: 1000; barriers 1000",
// with "; holds 49 of 120000 cells" after the size for a file that ends early. The types are
// counted over the cells in the file.
std::string InfoText(const std::string& path, const TMapStates& map);

// {"path":"maps/a.gat","name":"a.gat","header":[71,82,65,84,1,2],"width":400,"height":300,
//  "cellsInFile":120000,"types":{"0":119000,"1":1000},"barriers":1000}
std::string InfoJson(const std::string& path, const TMapStates& map);

// {"path":"maps/b.gat","error":"File not found"}: a map that failed, so that a pipe sees every
// map of the run.
std::string InfoErrorJson(const std::string& path, const std::string& error);

// text as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD, so that
// every line is valid JSON whatever a file is called.
std::string JsonString(const std::string& text);

}  // namespace tessvale
