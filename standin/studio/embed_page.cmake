# Writes OUT, a C++ file that holds the bytes of each FILES entry (names in
# DIR, separated by |) for pageFiles(). Run at build time, so an edited page
# file rebuilds hud.
string(REPLACE "|" ";" FILES "${FILES}")
set(body "")
set(table "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR length "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  else()
    set(type "text/javascript; charset=utf-8")
  endif()
  string(APPEND body "const unsigned char file${index}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${name}\", \"${type}\", {reinterpret_cast<const char *>(file${index}), ${length}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}" "// Generated from the page's files; do not edit.
#include \"standin/studio/studio_page.h\"

namespace standin {

namespace {
${body}
const PageFile files[] = {
${table}};
} // namespace

std::span<const PageFile> pageFiles()
{
    return files;
}

} // namespace standin
")
