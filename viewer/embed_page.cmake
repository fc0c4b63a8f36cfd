# Build-time step: inlines the viewer's style and scripts into its page and writes the page
# as a C++ byte array. Run with -DSRC_DIR=<viewer folder> -DOUT_CPP=<file> -DOUT_HTML=<file>
# -DSCRIPTS=<js files, in order, separated by '|'>.
file(READ "${SRC_DIR}/viewer.html" page)
file(READ "${SRC_DIR}/viewer.css" style)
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
    message(FATAL_ERROR "viewer ${name} sources contain '${closing}', which would end the element early")
  endif()
endforeach()

foreach(marker IN ITEMS "/*@STYLE@*/" "/*@SCRIPT@*/" "@REPLAY_BASE64@" "@EXPLAIN_BASE64@")
  string(FIND "${page}" "${marker}" first)
  string(FIND "${page}" "${marker}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "viewer.html must hold '${marker}' exactly once")
  endif()
endforeach()
# The page writer fills the replay's place first, then the explanations'.
string(FIND "${page}" "@REPLAY_BASE64@" replay_at)
string(FIND "${page}" "@EXPLAIN_BASE64@" explain_at)
if(NOT replay_at LESS explain_at)
  message(FATAL_ERROR "viewer.html must hold '@REPLAY_BASE64@' before '@EXPLAIN_BASE64@'")
endif()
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
  "// Generated from viewer.html, viewer.css and the viewer scripts; do not edit.\n"
  "#include \"viewer/viewer_page.h\"\n\n"
  "const char viewer_page[] = {\n${bytes}'\\0'};\n"
  "const std::size_t viewer_page_size = ${size};\n")
file(COPY_FILE "${OUT_CPP}.tmp" "${OUT_CPP}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_CPP}.tmp")
