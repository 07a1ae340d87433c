// The report of `kelmira check` on its scenes: lines for a person, or JSON for tools.
#pragma once

#include "host/CheckRun.h"

#include <string>
#include <vector>

// One line per problem, FILE:LINE: MESSAGE (FILE: MESSAGE without a line), then the summary.
std::string reportText(const std::vector<SceneReport>& scenes);

// {"status": S, "scenes": [{"target", "page", "scene", "checked", "entries", "pictures",
// "links", "problems"}...], "problems": [{"page", "kind", "file", "line", "message"}...]},
// with "line" null where it is not known and "checked" false for a target not looked at.
std::string reportJson(const std::vector<SceneReport>& scenes, int status);
