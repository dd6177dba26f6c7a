# Writes every layout resource into one C++ table, keyed by the upper-cased form class name
# (ui/frmMain.dfm holds "object FormMain: TFormMain" and becomes TFORMMAIN).
string(REPLACE "|" ";" LAYOUTS "${LAYOUTS}")
set(body "")
foreach(path IN LISTS LAYOUTS)
  file(READ ${path} text)
  string(REGEX MATCH "object[ \t]+[A-Za-z0-9_]+[ \t]*:[ \t]*([A-Za-z0-9_]+)" _ "${text}")
  string(TOUPPER "${CMAKE_MATCH_1}" key)
  string(APPEND body "    {\"${key}\", R\"qmlayout(${text})qmlayout\"},\n")
endforeach()
file(WRITE ${OUT}.tmp "#include \"platform/LayoutResources.h\"\n\nnamespace platform {\nconst LayoutResource kLayoutResources[] = {\n${body}    {nullptr, nullptr}};\n}  // namespace platform\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
