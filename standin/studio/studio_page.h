// The studio's page: plain HTML, CSS and JavaScript files from page/,
// compiled into `hud` so that it needs nothing beside it.
#ifndef STANDIN_STUDIO_STUDIO_PAGE_H
#define STANDIN_STUDIO_STUDIO_PAGE_H

#include <span>
#include <string_view>

namespace standin {

struct PageFile {
    const char *name; // "index.html", "studio.js", ...
    const char *type; // its Content-Type
    std::string_view bytes;
};

std::span<const PageFile> pageFiles();

} // namespace standin

#endif
