// What `kelmira check` looks at for one of its targets: a page, a scene file or an http(s)
// URL as it is; a folder as the pages in it and below that embed a scene, and the scene
// files there that none of those pages embeds, in the order of their paths.
#pragma once

#include <string>
#include <vector>

// False with a reason when the target is a folder that cannot be read.
bool siteTargets(const std::string& target, const std::string& mimeType, const std::string& sceneExtension,
                 std::vector<std::string>& targets, std::string& error);
