# Turns the XML Schema files into a C++ source, at build time:
#   cmake -DOUT=file.cpp -DROOT=data -DFILES="a.xsd;b/c.xsd" -P embed_schemas.cmake
# Each file becomes a byte array named by its path below ROOT, the one name the loader answers to.
set(arrays "")
set(rows "")
set(number 0)
foreach(file IN LISTS FILES)
  file(READ "${ROOT}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char FILE_${number}[] = {\n${bytes}0x00};\n")
  string(APPEND rows "    {\"${file}\", FILE_${number}, ${size}},\n")
  math(EXPR number "${number} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Made at build time from src/schema/data; edit the files there.\n"
  "#include \"schema/embedded_schemas.hpp\"\n\n"
  "namespace kolvaro::schema {\nnamespace {\n\n${arrays}\n}  // namespace\n\n"
  "const EmbeddedSchemaFile EMBEDDED_SCHEMA_FILES[] = {\n${rows}};\n"
  "const std::size_t EMBEDDED_SCHEMA_FILE_COUNT = ${number};\n\n"
  "}  // namespace kolvaro::schema\n")
file(RENAME "${OUT}.tmp" "${OUT}")
