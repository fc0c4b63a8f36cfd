# Build-time step: inlines a page's style and scripts into it and writes the page as a C++
# byte array named <PAGE>_page. Run with -DSRC_DIR=<viewer folder> -DPAGE=<name of the page's
# .html and .css> -DOUT_CPP=<file> -DOUT_HTML=<file> -DSCRIPTS=<js files, in order, separated
# by '|'> -DMARKERS=<the places the page writer fills, in the order it fills them, by '|'>.
file(READ "${SRC_DIR}/${PAGE}.html" page)
file(READ "${SRC_DIR}/${PAGE}.css" style)
set(script "")
string(REPLACE "|" ";" script_files "${SCRIPTS}")
foreach(js IN LISTS script_files)
  file(READ "${SRC_DIR}/${js}" text)
  string(APPEND script "// ---- ${js}\n${text}\n")
endforeach()

# The sources end up inside <style> and <script> elements, which end at the first closing tag.
foreach(check IN ITEMS "style|</style" "script|</script")
  string(REPLACE "|" ";" pair "${check}")
  list(GET pair 0 name)
  list(GET pair 1 closing)
  string(TOLOWER "${${name}}" lowered)
  string(FIND "${lowered}" "${closing}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${PAGE} ${name} sources contain '${closing}', which would end the element early")
  endif()
endforeach()

string(REPLACE "|" ";" markers "${MARKERS}")
foreach(marker IN ITEMS "/*@STYLE@*/" "/*@SCRIPT@*/" ${markers})
  string(FIND "${page}" "${marker}" first)
  string(FIND "${page}" "${marker}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${PAGE}.html must hold '${marker}' exactly once")
  endif()
endforeach()
# The page writer fills the places one after the other, searching on from the last.
set(previous "")
set(previous_at -1)
foreach(marker IN LISTS markers)
  string(FIND "${page}" "${marker}" at)
  if(NOT previous_at LESS at)
    message(FATAL_ERROR "${PAGE}.html must hold '${previous}' before '${marker}'")
  endif()
  set(previous "${marker}")
  set(previous_at ${at})
endforeach()
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
file(WRITE "${OUT_HTML}" "${page}")

# Bytes as hex, so that no character of the page needs C++ escaping.
file(READ "${OUT_HTML}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT_CPP}.tmp"
  "// Generated from ${PAGE}.html, ${PAGE}.css and their scripts; do not edit.\n"
  "#include \"viewer/${PAGE}_page.h\"\n\n"
  "const char ${PAGE}_page[] = {\n${bytes}'\\0'};\n"
  "const std::size_t ${PAGE}_page_size = ${size};\n")
file(COPY_FILE "${OUT_CPP}.tmp" "${OUT_CPP}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_CPP}.tmp")
