# What comes from outside (a peer's answer, a file, another window's message, an event's payload, a
# launch argument) is taken in through one door per kind, the door that keeps that kind's bounds:
# JSON through JsonReader with limits, which bounds the nesting, the memory and the values, works
# in time that grows with the text alone, and can be cancelled. A way in that walks around its door
# compiles without a word, so these functions look for the ways in themselves, in a table: a row
# names a way in by a pattern, the files that may use it, and why. Included by Pixvane.cmake for
# the configuration, and by check_input_doors.cmake, which the test suite runs.
#
# The sources are searched with their comments and the contents of their text literals blanked,
# so that a comment or a log text that names a way in is none. A pattern is a CMake regular
# expression on one file's text; it names a call by its text (a helper that wraps a way in under
# another name is itself the way in, and belongs in the table).

# pixvane_input_door(<name> <pattern> <allowed> <why>)
# One row of the table. <allowed>: the files under src/ that may use the way in, a list (empty:
# none). <why>: the rule, as the failure says it.
function(pixvane_input_door name pattern allowed why)
  set(PIXVANE_INPUT_DOORS ${PIXVANE_INPUT_DOORS} ${name} PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_PATTERN "${pattern}" PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_ALLOWED "${allowed}" PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_WHY "${why}" PARENT_SCOPE)
endfunction()

# A name starts where no identifier goes on before it, and ends where none goes on after it.
set(pixvane_door_start "(^|[^A-Za-z0-9_])")
set(pixvane_door_end "([^A-Za-z0-9_]|$)")
set(pixvane_door_scope "[ \t]*::[ \t]*")

set(PIXVANE_INPUT_DOORS)
# JSON: the library's readers, and Qt's.
pixvane_input_door(jsonLibrary
  "${pixvane_door_start}(Json|json|ordered_json|basic_json)${pixvane_door_scope}(parse|accept|sax_parse|from_cbor|from_msgpack|from_ubjson|from_bjdata|from_bson)${pixvane_door_end}"
  "core/json_reader.cpp"
  "The JSON library's own readers take any memory and any number of values: JSON is read through JsonReader (read, readText, readCbor), which builds on them in core/json_reader.cpp alone.")
pixvane_input_door(jsonLibraryInternals
  "${pixvane_door_start}nlohmann${pixvane_door_scope}detail${pixvane_door_end}"
  "core/json_reader.cpp"
  "The JSON library's parser and input adapters are used by JsonReader alone.")
pixvane_input_door(jsonLiteral
  "\"\"[ \t]*_json${pixvane_door_end}"
  ""
  "A \"..\"_json literal is read by the library's reader without limits: values are built as Json values.")
pixvane_input_door(qtJson
  "${pixvane_door_start}(QJsonDocument${pixvane_door_scope}(fromJson|fromBinaryData)|QCborValue${pixvane_door_scope}fromCbor|QCborStreamReader)${pixvane_door_end}"
  ""
  "Qt's JSON and CBOR readers have no limits, sort the keys and write 1.0 as 1: JSON is read through JsonReader.")
# The reader's own unlimited form, for texts the program ships.
pixvane_input_door(unlimitedJsonReader
  "${pixvane_door_start}JsonReader${pixvane_door_scope}(parse|parseCbor)${pixvane_door_end}"
  "core/i18n.cpp"
  "JsonReader::parse and parseCbor read without limits on memory or values: only the program's own texts (the language files it ships, read by core/i18n.cpp); outside text goes through JsonReader::read, readText or readCbor, or JsonTask::read when it may be large.")
pixvane_input_door(jsonReaderAlias
  "${pixvane_door_start}(using[ \t]+namespace[ \t]+JsonReader${pixvane_door_end}|using[ \t]+JsonReader${pixvane_door_scope}|namespace[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*JsonReader${pixvane_door_end})"
  ""
  "JsonReader is named in full where it is called, so that its unlimited forms are found where they are used.")

# Pictures: Qt's readers trust the size a file claims (an icon's directory, a header that lies) and
# decode every chunk a PNG carries. Every picture from outside is read by PictureRegion
# (picture/picture_region.cpp, with the covering read of picture/picture_covering.cpp), which
# takes the size from the format's own header first and reads PNG with libpng; the pictures the
# program ships are read by ui/pictures/packaged_picture.cpp.
pixvane_input_door(qtPictureReaders
  "${pixvane_door_start}(QImageReader|QImageIOHandler|QImageIOPlugin|QMovie|QSvgRenderer|QSvgWidget|QGraphicsSvgItem|QPictureIO)${pixvane_door_end}"
  "picture/picture_region.cpp;picture/picture_covering.cpp;picture/picture_limits.cpp;ui/pictures/packaged_picture.cpp"
  "Qt's picture readers allocate what a file's header claims: pictures from outside are read through PictureRegion (picture/), the program's own through packagedPicture.")
pixvane_input_door(pictureFromBytes
  "${pixvane_door_start}((QImage|QPixmap|QBitmap)${pixvane_door_scope}fromData|loadFromData)${pixvane_door_end}"
  ""
  "A picture decoded from bytes by Qt has no bound on its size: bytes from outside are read through PictureRegion.")
pixvane_input_door(pictureFromFile
  "${pixvane_door_start}(QImage|QPixmap|QBitmap|QIcon)([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*(\"\"|u\"\"|QString[ \t]*[(]|QStringLiteral[ \t]*[(]|QLatin1String[ \t]*[(]|[A-Za-z_][A-Za-z0-9_.>-]*([Pp]ath|[Ff]ile|[Ff]ileName)[ \t]*[,)}])"
  "ui/pictures/packaged_picture.cpp"
  "A picture built from a file's name is decoded by Qt without a bound: files from outside are read through PictureRegion, the program's own pictures through packagedPicture and packagedIcon.")
pixvane_input_door(libpngReader
  "${pixvane_door_start}png_(create_read_struct|create_read_struct_2|read_info|read_row|read_rows|read_image|read_png|read_update_info|set_read_fn|image_begin_read_from_[a-z]+)${pixvane_door_end}"
  "picture/png_reader.cpp"
  "libpng inflates every text chunk unless told not to: PNG is read by picture/png_reader.cpp alone, which keeps only the chunks a picture needs.")

# The source files the table is searched in: every C++ file under src/.
set(pixvane_door_globs *.h *.hpp *.cpp *.cc *.cxx *.inl *.mm)

# The first match of <pattern> in <text>: <found> is its text, <at> where it starts (-1: none).
function(pixvane_door_find pattern text found at)
  string(REGEX MATCH "${pattern}" match "${text}")
  set(position -1)
  if(NOT match STREQUAL "")
    # Found again as it is, for its place: the leftmost match is the first place its text stands.
    string(FIND "${text}" "${match}" position)
  endif()
  set(${found} "${match}" PARENT_SCOPE)
  set(${at} ${position} PARENT_SCOPE)
endfunction()

# Blanks the comments and the contents of the text and character literals of <text> in <out>,
# keeping every line where it was: a literal becomes "" or ' ', a comment goes, its line breaks
# stay.
function(pixvane_blank_comments_and_literals text out)
  # The leftmost of the four is taken each time, so a quote inside a comment, or "//" inside a
  # text, is part of the comment or the text. A raw text is taken in its common R"(...)" form.
  set(token "R\"[(]([^)]|[)][^\"])*[)]\"|\"([^\"\\\\\n]|\\\\.)*\"|'([^'\\\\\n]|\\\\.)'|//[^\n]*|/[*]([^*]|[*]+[^*/])*[*]+/")
  set(rest "${text}")
  set(blanked "")
  while(TRUE)
    pixvane_door_find("${token}" "${rest}" found at)
    if(at LESS 0)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(LENGTH "${found}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(REGEX REPLACE "[^\n]" "" breaks "${found}")
    string(SUBSTRING "${found}" 0 1 first)
    if(first STREQUAL "'")
      set(found "' '")
    elseif(first STREQUAL "/")
      set(found "${breaks}")
    else()
      set(found "\"\"${breaks}")
    endif()
    string(APPEND blanked "${before}${found}")
  endwhile()
  set(${out} "${blanked}${rest}" PARENT_SCOPE)
endfunction()

# pixvane_input_door_breaches(<src dir> <out>)
# Sets <out> to one line per use of a way in outside the files its row allows:
# "<file, from the folder above src dir>:<line>: <what was found> (<row>)"
# ("src/net/ali_log.cpp:106: JsonReader::parse( (unlimitedJsonReader)").
function(pixvane_input_door_breaches src out)
  set(breaches)
  get_filename_component(root ${src} DIRECTORY)
  set(globs)
  foreach(glob IN LISTS pixvane_door_globs)
    list(APPEND globs ${src}/${glob})
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${src} ${globs})
  list(SORT files)
  foreach(file IN LISTS files)
    file(READ ${src}/${file} content)
    # Most files hold no way in at all: only those that do are blanked and searched for each use.
    set(candidate FALSE)
    foreach(door IN LISTS PIXVANE_INPUT_DOORS)
      if(content MATCHES "${PIXVANE_INPUT_DOOR_${door}_PATTERN}")
        set(candidate TRUE)
        break()
      endif()
    endforeach()
    if(NOT candidate)
      continue()
    endif()
    pixvane_blank_comments_and_literals("${content}" text)
    foreach(door IN LISTS PIXVANE_INPUT_DOORS)
      if(file IN_LIST PIXVANE_INPUT_DOOR_${door}_ALLOWED)
        continue()
      endif()
      set(rest "${text}")
      set(searched 0)
      while(TRUE)
        pixvane_door_find("${PIXVANE_INPUT_DOOR_${door}_PATTERN}" "${rest}" found at)
        if(at LESS 0)
          break()
        endif()
        string(LENGTH "${found}" length)
        math(EXPR next "${at} + ${length}")
        # The pattern takes the character before the name and the one after it: neither is shown,
        # and the one after may begin the next use.
        string(REGEX REPLACE "^[^A-Za-z0-9_\"]" "" shown "${found}")
        if(NOT shown MATCHES "::$")
          string(REGEX REPLACE "[^A-Za-z0-9_(]$" "" shown "${shown}")
        endif()
        if(length GREATER 1)
          math(EXPR next "${next} - 1")
        endif()
        math(EXPR through "${searched} + ${at} + 1")
        string(SUBSTRING "${text}" 0 ${through} before)
        string(REGEX MATCHALL "\n" newlines "${before}")
        list(LENGTH newlines number)
        math(EXPR number "${number} + 1")
        string(REGEX REPLACE "[ \t\n]+" " " shown "${shown}")
        list(APPEND breaches "src/${file}:${number}: ${shown} (${door})")
        string(SUBSTRING "${rest}" ${next} -1 rest)
        math(EXPR searched "${searched} + ${next}")
      endwhile()
    endforeach()
  endforeach()
  set(${out} ${breaches} PARENT_SCOPE)
endfunction()

# pixvane_require_input_doors(<src dir>)
# Fails (FATAL_ERROR) naming each use of a way in outside its door: one indented line per use,
# then the rule of each row broken.
function(pixvane_require_input_doors src)
  pixvane_input_door_breaches(${src} breaches)
  if(NOT breaches)
    return()
  endif()
  set(rules)
  foreach(door IN LISTS PIXVANE_INPUT_DOORS)
    foreach(breach IN LISTS breaches)
      if(breach MATCHES "[(]${door}[)]$")
        list(APPEND rules "${door}: ${PIXVANE_INPUT_DOOR_${door}_WHY}")
        break()
      endif()
    endforeach()
  endforeach()
  list(JOIN breaches "\n  " shown)
  list(JOIN rules "\n" why)
  message(FATAL_ERROR "Outside input is taken in around its door:\n  ${shown}\n${why}")
endfunction()
