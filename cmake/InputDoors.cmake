# What comes from outside (a peer's answer, a file, another window's message, an event's payload, a
# launch argument) is taken in through one door per kind, the door that keeps that kind's bounds:
# JSON through JsonReader with limits, which bounds the nesting, the memory and the values, works
# in time that grows with the text alone, and can be cancelled. A way in that walks around its door
# compiles without a word, so these functions look for the ways in themselves, in a table: a row
# names a way in by a pattern, the files that may use it, and why. Included by Pixvane.cmake for
# the configuration, and by check_input_doors.cmake, which the test suite runs.
#
# The sources are searched with their comments and the contents of their text literals blanked,
# so that a comment or a log text that names a way in is none; a text that starts with ":/" keeps
# those two characters, as a name in the program's resources can only be the program's own. A
# pattern is a CMake regular expression on one file's text; it names a call by its text (a helper
# that wraps a way in under another name is itself the way in, and belongs in the table).
#
# The text alone shows no types, so where a way in is told by the type of what it works on, a
# pattern names the variables of that type the file declares (@pictures@ for pictures, ...; see
# pixvane_input_door_names): the file's declarations and those of its header of the same name, as
# a class's members are declared there, whatever the scope. A name declared where the text does
# not tell its type (`auto name = load()`, a member of another class) is not known.

# pixvane_input_door(<name> <pattern> <allowed> <why> [ARGUMENTS <use>...] [EXCEPT <except>...])
# One row of the table. <allowed>: the files under src/ that may use the way in, a list (empty:
# none). <why>: the rule, as the failure says it. ARGUMENTS: the pattern ends on an opening
# bracket, and a use is taken with the arguments in it, to its closing bracket (see
# pixvane_door_arguments); it is a use only when it matches one of the <use> patterns, if any are
# given. EXCEPT: what matches one of the <except> patterns is no use after all. Both see a use
# from its name (without the character before it), with its arguments when it is taken with them.
# The search goes on after the pattern's match, so a way in within the arguments of one is found
# too.
function(pixvane_input_door name pattern allowed why)
  set(PIXVANE_INPUT_DOORS ${PIXVANE_INPUT_DOORS} ${name} PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_PATTERN "${pattern}" PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_ALLOWED "${allowed}" PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_WHY "${why}" PARENT_SCOPE)
  # One by one from ARGV: a pattern may hold a ";", which would split a list.
  set(USES 0)
  set(EXCEPTS 0)
  set(list "")
  set(PIXVANE_INPUT_DOOR_${name}_ARGUMENTS FALSE PARENT_SCOPE)
  set(argument 4)
  while(argument LESS ARGC)
    set(value "${ARGV${argument}}")
    if(value STREQUAL "ARGUMENTS")
      set(list USES)
      set(PIXVANE_INPUT_DOOR_${name}_ARGUMENTS TRUE PARENT_SCOPE)
    elseif(value STREQUAL "EXCEPT")
      set(list EXCEPTS)
    elseif(list STREQUAL "")
      message(FATAL_ERROR "pixvane_input_door(${name}): ARGUMENTS or EXCEPT before a pattern: ${value}")
    else()
      set(PIXVANE_INPUT_DOOR_${name}_${list}_${${list}} "${value}" PARENT_SCOPE)
      math(EXPR ${list} "${${list}} + 1")
    endif()
    math(EXPR argument "${argument} + 1")
  endwhile()
  set(PIXVANE_INPUT_DOOR_${name}_USES ${USES} PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_${name}_EXCEPTS ${EXCEPTS} PARENT_SCOPE)
endfunction()

# pixvane_input_door_names(<kind> <type> <never>)
# @<kind>@ in a row's pattern or exceptions stands for the names a file declares with a type that
# <type> matches (`Type name`, `Type &name`, `const Type *name`, `QList<Type> name`, and `auto name
# = Type(...)` or `= Type::...`), but never with one that <never> matches (empty: no such rule),
# since a name is known by the file, not by its scope. A row whose pattern needs a kind the file
# declares no name of finds nothing there; an exception that needs one passes nothing.
function(pixvane_input_door_names kind type never)
  set(PIXVANE_INPUT_DOOR_KINDS ${PIXVANE_INPUT_DOOR_KINDS} ${kind} PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_KIND_${kind}_TYPE "${type}" PARENT_SCOPE)
  set(PIXVANE_INPUT_DOOR_KIND_${kind}_NEVER "${never}" PARENT_SCOPE)
endfunction()

# A name starts where no identifier goes on before it, and ends where none goes on after it.
set(pixvane_door_start "(^|[^A-Za-z0-9_])")
set(pixvane_door_end "([^A-Za-z0-9_]|$)")
set(pixvane_door_scope "[ \t]*::[ \t]*")
set(pixvane_door_name "[A-Za-z_][A-Za-z0-9_]*")
set(pixvane_door_gap "[ \t\r\n]*")
set(pixvane_door_blank "[ \t\r\n]+")
# A use taken with its arguments keeps two levels of brackets in them and empties a third (see
# pixvane_door_arguments): a bracketed group within them, and one argument (no comma outside its
# own brackets). CMake's expressions hold nine groups at most, hence their spare forms.
set(pixvane_door_group "[({]([^(){}]|[({][)}])*[)}]")
set(pixvane_door_argument "([^(){},]|${pixvane_door_group})+")

set(PIXVANE_INPUT_DOORS)
set(PIXVANE_INPUT_DOOR_KINDS)
set(pixvane_door_picture "(QImage|QPixmap|QBitmap|QIcon)")
set(pixvane_door_json "(Json|json|ordered_json|basic_json)")
# What may hold a file's name: a text Qt takes for a QString without a word, or a name whose type
# the text does not show. A name the file declares with one of these anywhere may be a file's name
# wherever the file uses it.
set(pixvane_door_text "(QString|QLatin1String|QLatin1StringView|QByteArray|QChar|char|auto)")
pixvane_input_door_names(jsons "${pixvane_door_json}" "")
pixvane_input_door_names(pictures "${pixvane_door_picture}" "")
pixvane_input_door_names(memoryPictures "${pixvane_door_picture}" "${pixvane_door_text}")
pixvane_input_door_names(sizes "QSize" "${pixvane_door_text}")
pixvane_input_door_names(streams "(QDataStream|istream|ifstream|istringstream|stringstream|fstream|iostream|basic_istream|basic_ifstream)" "")
# A value read from a stream the file declares, `in >> value`, `in >> size >> value` or
# `in >> *value`, into a name of a kind (@KIND@). A stream or a value the file does not declare
# (another object's member, a name declared with auto from a call) is not seen, nor a call spelt
# operator>>(in, value).
set(pixvane_door_read_into
  "${pixvane_door_start}(@streams@)(${pixvane_door_gap}>>[^;>]*)*${pixvane_door_gap}>>${pixvane_door_gap}[*]?${pixvane_door_gap}(@KIND@)${pixvane_door_end}")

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
# Its operator>>, told by the stream and the value it reads into.
string(REPLACE "@KIND@" "@jsons@" pixvane_door_read_json "${pixvane_door_read_into}")
pixvane_input_door(jsonFromStream
  "${pixvane_door_read_json}"
  ""
  "The JSON library's operator>> reads a stream without limits: JSON is read through JsonReader.")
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

# A picture built from a file's name. QImage, QPixmap, QBitmap and QIcon each read a file when
# built from one text (with a format after it, or a format and flags for QPixmap), and the text
# alone cannot tell a file's name from a size or another picture: so a picture built from one
# argument is refused unless the argument is one of the program's own pictures (a ":/" resource
# name, packagedPicture or packagedIcon), a picture (a name the file declares a picture, and never
# a text, or a picture's own call: QImage(...), QPixmap::fromImage(...), with scaled(), copy(),
# toImage(), pixmap() and the like after it), or a size (QSize(...), a call of size(), a name the
# file declares a QSize, times or over a number). Built from two or more arguments it is refused
# when the second is a format's name: a text, nullptr, or the characters of a text (constData(),
# qPrintable(...)); a format held in a variable is taken for a number (QPixmap(width, height)),
# except in the only three-argument QPixmap, which is the file's. The forms: QImage(path),
# QImage{path}, new QImage(path), QImage picture(path), make_unique<QImage>(path) and its kin,
# static_cast<QImage>(path). A function's declaration, QPixmap picture(const QString &path), is
# told from a variable by its parameter (const, or a type with its capital, a built-in type or a
# qualified one, followed by a name, a reference or a pointer): a parameter that is a bare type,
# QPixmap picture(QString), reads as a variable built from a name, and is refused. Not seen: a
# picture built in place by a container (emplace_back(path)) or as a class's member in its
# constructor's list (m_picture(path)). An argument is judged by its outer form: what lies more
# than two brackets deep in it is not looked at (see pixvane_door_arguments).
set(pixvane_door_moved "(std${pixvane_door_scope}move${pixvane_door_gap}[(]${pixvane_door_gap})?[*]?${pixvane_door_gap}")
# What may follow a picture and leave one (a picture's own copies and conversions), and a size.
set(pixvane_door_picture_after
  "(${pixvane_door_gap}[-.>]+${pixvane_door_gap}(scaled|scaledToWidth|scaledToHeight|copy|convertToFormat|convertedTo|mirrored|transformed|toImage|pixmap|rgbSwapped|mask)${pixvane_door_gap}${pixvane_door_group})*${pixvane_door_gap}[)]?")
set(pixvane_door_size_after
  "(${pixvane_door_gap}[-.>]+${pixvane_door_gap}(expandedTo|boundedTo|scaled|grownBy|shrunkBy|transposed)${pixvane_door_gap}${pixvane_door_group})*(${pixvane_door_gap}[*/][^,?]*)?")
# The start of the first argument, and its end.
set(pixvane_door_first "^[^({]*[({]${pixvane_door_gap}")
set(pixvane_door_first_end "${pixvane_door_gap}[,)}]")
# A name in the program's resources, first (not when a condition picks it: a ? in it).
set(pixvane_door_resource
  "${pixvane_door_first}(u|(QStringLiteral|QString|QLatin1String|QLatin1StringView)${pixvane_door_gap}[({]${pixvane_door_gap})?\":/\"[^,?]*[,)}]")
set(pixvane_door_parameter_type
  "([A-Z_][A-Za-z0-9_]*|[a-z_][a-z0-9_]*::[A-Za-z0-9_:]*|int|unsigned|long|short|char|bool|float|double|q[a-z0-9]+|u?int[0-9]+_t|size_t)(${pixvane_door_gap}<[^;{}()]*>)?")
pixvane_input_door(pictureFromFile
  "${pixvane_door_start}((static_cast|make_unique|make_shared|make_optional)${pixvane_door_gap}<${pixvane_door_gap}(const${pixvane_door_blank})?${pixvane_door_picture}${pixvane_door_gap}>|${pixvane_door_picture}(${pixvane_door_blank}(const${pixvane_door_blank})?${pixvane_door_name})?)${pixvane_door_gap}[({]"
  "ui/pictures/packaged_picture.cpp"
  "A picture built from one thing that is not a picture or a size, or from a name and a format, is read from a file by Qt without a bound: files from outside are read through PictureRegion, the program's own pictures by their \":/\" name or through packagedPicture and packagedIcon."
  ARGUMENTS
  "^[^({]*[({]${pixvane_door_argument}[)}]$"
  "^[^({]*[({]${pixvane_door_argument},${pixvane_door_gap}(\"\"|nullptr|NULL|Q_NULLPTR|[A-Za-z0-9_.>-]*(constData|data|c_str)${pixvane_door_gap}[(]${pixvane_door_gap}[)]|q(Utf8)?Printable${pixvane_door_gap}${pixvane_door_group})${pixvane_door_gap}(,${pixvane_door_argument})?[)}]$"
  "^([a-z_]+${pixvane_door_gap}<[^>({]*)?QPixmap[^({]*[({]${pixvane_door_argument},${pixvane_door_argument},${pixvane_door_argument}[)}]$"
  EXCEPT
  # The program's own pictures.
  "${pixvane_door_resource}"
  "${pixvane_door_first}${pixvane_door_moved}(packagedPicture|packagedIcon)${pixvane_door_gap}${pixvane_door_group}${pixvane_door_picture_after}${pixvane_door_first_end}"
  # Pictures.
  "${pixvane_door_first}${pixvane_door_moved}${pixvane_door_picture}(${pixvane_door_scope}from(Image|Pixmap))?${pixvane_door_gap}${pixvane_door_group}${pixvane_door_picture_after}${pixvane_door_first_end}"
  "${pixvane_door_first}${pixvane_door_moved}(@memoryPictures@)(${pixvane_door_gap}${pixvane_door_group})?${pixvane_door_picture_after}${pixvane_door_first_end}"
  # Sizes.
  "${pixvane_door_first}QSize${pixvane_door_gap}${pixvane_door_group}${pixvane_door_size_after}${pixvane_door_first_end}"
  "${pixvane_door_first}([A-Za-z_][A-Za-z0-9_]*(${pixvane_door_gap}${pixvane_door_group})?${pixvane_door_gap}[-.>]+${pixvane_door_gap})*size${pixvane_door_gap}[(]${pixvane_door_gap}[)]${pixvane_door_size_after}${pixvane_door_first_end}"
  "${pixvane_door_first}(@sizes@)${pixvane_door_size_after}${pixvane_door_first_end}"
  # Nothing.
  "${pixvane_door_first}[)}]$"
  # A function's declaration, or its type.
  "^${pixvane_door_picture}(${pixvane_door_blank}(const${pixvane_door_blank})?${pixvane_door_name})?${pixvane_door_gap}[(]${pixvane_door_gap}(const${pixvane_door_blank}[^,]*|${pixvane_door_parameter_type}([ \t\r\n]*[&*]+[ \t\r\n]*[A-Za-z0-9_]*|${pixvane_door_blank}${pixvane_door_name})(${pixvane_door_gap}=[^,]*)?)${pixvane_door_gap}[,)]")
# A picture that reads a file into itself, told by its name: a picture the file does not declare
# (another object's member, a name declared with auto from a call) is not seen. The program's own
# pictures may be read so by their ":/" name.
pixvane_input_door(pictureLoad
  "${pixvane_door_start}(@pictures@)${pixvane_door_gap}(\\.|->)${pixvane_door_gap}(load|addFile)${pixvane_door_gap}[(]"
  ""
  "QImage::load, QPixmap::load and QIcon::addFile read a file by its name without a bound: files from outside are read through PictureRegion, the program's own pictures by their \":/\" name or through packagedPicture and packagedIcon."
  ARGUMENTS
  EXCEPT "${pixvane_door_resource}")
# A picture read from a stream, as QDataStream's operator>> reads one, told by the stream and the
# picture.
string(REPLACE "@KIND@" "@pictures@" pixvane_door_read_picture "${pixvane_door_read_into}")
pixvane_input_door(pictureFromStream
  "${pixvane_door_read_picture}"
  ""
  "A picture read from a QDataStream is decoded by Qt without a bound: pictures from outside are read through PictureRegion.")
pixvane_input_door(libpngReader
  "${pixvane_door_start}png_(create_read_struct|create_read_struct_2|read_info|read_row|read_rows|read_image|read_png|read_update_info|set_read_fn|image_begin_read_from_[a-z]+)${pixvane_door_end}"
  "picture/png_reader.cpp"
  "libpng inflates every text chunk unless told not to: PNG is read by picture/png_reader.cpp alone, which keeps only the chunks a picture needs.")
pixvane_input_door(libjpegReader
  "${pixvane_door_start}jpeg_(create_decompress|CreateDecompress|read_header|start_decompress|read_scanlines|read_raw_data|consume_input|save_markers|set_marker_processor|skip_scanlines|crop_scanline|mem_src|stdio_src)${pixvane_door_end}"
  "picture/jpeg_reader.cpp"
  "libjpeg keeps every marker it is told to save, walking its list from the head for each one, and reads every scan a file carries: JPEG is read by picture/jpeg_reader.cpp alone, which keeps only the Exif and colour-profile segments and bounds the scans and the warnings.")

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
# keeping every line where it was: a literal becomes "" or ' ' (a text that starts with ":/"
# becomes ":/"), a comment goes, its line breaks stay.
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
    elseif(found MATCHES "^\":/")
      set(found "\":/\"${breaks}")
    else()
      set(found "\"\"${breaks}")
    endif()
    string(APPEND blanked "${before}${found}")
  endwhile()
  set(${out} "${blanked}${rest}" PARENT_SCOPE)
endfunction()

# The names <text> declares with a type <type> matches, in <out> (see pixvane_input_door_names).
function(pixvane_door_declared text type out)
  set(names)
  # A declaration found may end on a semicolon, which would split the list of them.
  string(REPLACE ";" "," text "${text}")
  # A name followed by "::" is a class's, as in a function's definition with its type on the line
  # above: `Json\nHotKeys::read(...)`.
  string(REGEX MATCHALL "${pixvane_door_start}${type}(${pixvane_door_gap}>)*(${pixvane_door_gap}[&*]+${pixvane_door_gap}|${pixvane_door_blank})(const[ \t\r\n&*]+)?${pixvane_door_name}${pixvane_door_gap}([^:A-Za-z0-9_ \t\r\n]|:[^:])"
         declarations "${text}")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "[ \t\r\n]*:?[^:]$" "" declaration "${declaration}")
    string(REGEX MATCH "${pixvane_door_name}$" name "${declaration}")
    list(APPEND names ${name})
  endforeach()
  string(REGEX MATCHALL "${pixvane_door_start}auto[ \t\r\n&*]+${pixvane_door_name}${pixvane_door_gap}=${pixvane_door_gap}(new${pixvane_door_blank})?${type}${pixvane_door_gap}([({]|::)"
         declarations "${text}")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "auto[ \t\r\n&*]+(${pixvane_door_name})" name "${declaration}")
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# <pattern> with each @kind@ in it replaced by the names of that kind in <declared> (the text of a
# file and its header), in <out>; empty when a kind it needs has none there. The names of each
# kind are kept in door_names_<kind> in the caller's scope, for the file's other rows.
function(pixvane_door_named pattern declared out)
  foreach(kind IN LISTS PIXVANE_INPUT_DOOR_KINDS)
    if(NOT pattern MATCHES "@${kind}@")
      continue()
    endif()
    if(NOT DEFINED door_names_${kind})
      pixvane_door_declared("${declared}" "${PIXVANE_INPUT_DOOR_KIND_${kind}_TYPE}" names)
      if(NOT PIXVANE_INPUT_DOOR_KIND_${kind}_NEVER STREQUAL "")
        pixvane_door_declared("${declared}" "${PIXVANE_INPUT_DOOR_KIND_${kind}_NEVER}" never)
        if(never)
          list(REMOVE_ITEM names ${never})
        endif()
      endif()
      set(door_names_${kind} "${names}")
      set(door_names_${kind} "${names}" PARENT_SCOPE)
    endif()
    if(NOT door_names_${kind})
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    list(JOIN door_names_${kind} "|" names)
    string(REPLACE "@${kind}@" "${names}" pattern "${pattern}")
  endforeach()
  set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

# The arguments at the start of <text>, which follows their opening bracket, to their closing
# bracket, in <out>: brackets within them keep what they hold, brackets within those are kept
# empty, and what lies deeper is left out (`QImage(f(g(h(x))))` is taken as `QImage(f(g()))`).
# Arguments that do not close within a few thousand characters are taken as far as that.
function(pixvane_door_arguments text out)
  string(SUBSTRING "${text}" 0 4000 rest)
  set(depth 1)
  set(taken "")
  while(depth GREATER 0)
    string(REGEX MATCH "^[^(){}]+" plain "${rest}")
    string(LENGTH "${plain}" length)
    string(SUBSTRING "${rest}" ${length} 1 bracket)
    if(depth LESS 3)
      string(APPEND taken "${plain}")
    endif()
    if(bracket STREQUAL "")
      break()
    elseif(bracket MATCHES "[({]")
      math(EXPR depth "${depth} + 1")
      if(depth LESS 4)
        string(APPEND taken "${bracket}")
      endif()
    else()
      if(depth LESS 4)
        string(APPEND taken "${bracket}")
      endif()
      math(EXPR depth "${depth} - 1")
    endif()
    math(EXPR length "${length} + 1")
    string(SUBSTRING "${rest}" ${length} -1 rest)
  endwhile()
  set(${out} "${taken}" PARENT_SCOPE)
endfunction()

# The header of the same name beside a source file under <src>, in <out> (empty: none).
function(pixvane_door_header src file out)
  set(${out} "" PARENT_SCOPE)
  if(NOT file MATCHES "[.](cpp|cc|cxx|mm)$")
    return()
  endif()
  string(REGEX REPLACE "[.][a-z]+$" "" stem "${file}")
  foreach(extension .h .hpp)
    if(EXISTS ${src}/${stem}${extension})
      set(${out} ${src}/${stem}${extension} PARENT_SCOPE)
      return()
    endif()
  endforeach()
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
  # What a file must hold for a row to find anything there: its pattern, with any text for a
  # blanked one (the file is not blanked yet) and any name for a kind, and the type of each kind it
  # names, in the file or its header.
  foreach(door IN LISTS PIXVANE_INPUT_DOORS)
    string(REPLACE "\"\"" "\"[^\"]*\"" rough_${door} "${PIXVANE_INPUT_DOOR_${door}_PATTERN}")
    set(kinds_${door})
    foreach(kind IN LISTS PIXVANE_INPUT_DOOR_KINDS)
      if(rough_${door} MATCHES "@${kind}@")
        list(APPEND kinds_${door} ${kind})
        string(REPLACE "@${kind}@" "${pixvane_door_name}" rough_${door} "${rough_${door}}")
      endif()
    endforeach()
  endforeach()
  foreach(file IN LISTS files)
    file(READ ${src}/${file} content)
    pixvane_door_header(${src} ${file} header)
    set(header_content "")
    if(header)
      file(READ ${header} header_content)
    endif()
    # Most files hold no way in at all: only those that do are blanked and searched for each use.
    set(candidate FALSE)
    foreach(door IN LISTS PIXVANE_INPUT_DOORS)
      if(NOT content MATCHES "${rough_${door}}")
        continue()
      endif()
      set(candidate TRUE)
      foreach(kind IN LISTS kinds_${door})
        set(type "${pixvane_door_start}${PIXVANE_INPUT_DOOR_KIND_${kind}_TYPE}${pixvane_door_end}")
        if(NOT content MATCHES "${type}" AND NOT header_content MATCHES "${type}")
          set(candidate FALSE)
        endif()
      endforeach()
      if(candidate)
        break()
      endif()
    endforeach()
    if(NOT candidate)
      continue()
    endif()
    pixvane_blank_comments_and_literals("${content}" text)
    set(declared "${text}")
    if(header)
      pixvane_blank_comments_and_literals("${header_content}" header_text)
      string(APPEND declared "\n${header_text}")
    endif()
    foreach(kind IN LISTS PIXVANE_INPUT_DOOR_KINDS)
      unset(door_names_${kind})
    endforeach()
    foreach(door IN LISTS PIXVANE_INPUT_DOORS)
      if(file IN_LIST PIXVANE_INPUT_DOOR_${door}_ALLOWED)
        continue()
      endif()
      pixvane_door_named("${PIXVANE_INPUT_DOOR_${door}_PATTERN}" "${declared}" pattern)
      if(pattern STREQUAL "")
        continue()
      endif()
      # The row's use and exception patterns, with the file's names.
      foreach(list USES EXCEPTS)
        set(${list} 0)
        set(row 0)
        while(row LESS PIXVANE_INPUT_DOOR_${door}_${list})
          pixvane_door_named("${PIXVANE_INPUT_DOOR_${door}_${list}_${row}}" "${declared}" named)
          if(NOT named STREQUAL "")
            set(${list}_${${list}} "${named}")
            math(EXPR ${list} "${${list}} + 1")
          endif()
          math(EXPR row "${row} + 1")
        endwhile()
      endforeach()
      set(rest "${text}")
      set(searched 0)
      while(TRUE)
        pixvane_door_find("${pattern}" "${rest}" found at)
        if(at LESS 0)
          break()
        endif()
        string(LENGTH "${found}" length)
        math(EXPR next "${at} + ${length}")
        # The pattern takes the character before the name, which is not shown.
        string(REGEX REPLACE "^[^A-Za-z0-9_\"]" "" shown "${found}")
        if(PIXVANE_INPUT_DOOR_${door}_ARGUMENTS)
          string(SUBSTRING "${rest}" ${next} -1 after)
          pixvane_door_arguments("${after}" arguments)
          string(APPEND shown "${arguments}")
          set(use TRUE)
          if(USES GREATER 0)
            set(use FALSE)
          endif()
          set(row 0)
          while(row LESS USES AND NOT use)
            if(shown MATCHES "${USES_${row}}")
              set(use TRUE)
            endif()
            math(EXPR row "${row} + 1")
          endwhile()
        else()
          # It takes the character after the name too, which is not shown either, and may begin
          # the next use.
          if(NOT shown MATCHES "::$")
            string(REGEX REPLACE "[^A-Za-z0-9_(]$" "" shown "${shown}")
          endif()
          if(length GREATER 1)
            math(EXPR next "${next} - 1")
          endif()
          set(use TRUE)
        endif()
        set(row 0)
        while(use AND row LESS EXCEPTS)
          if(shown MATCHES "${EXCEPTS_${row}}")
            set(use FALSE)
          endif()
          math(EXPR row "${row} + 1")
        endwhile()
        if(use)
          math(EXPR through "${searched} + ${at} + 1")
          string(SUBSTRING "${text}" 0 ${through} before)
          string(REGEX MATCHALL "\n" newlines "${before}")
          list(LENGTH newlines number)
          math(EXPR number "${number} + 1")
          # A use is shown on one line, and to a semicolon in it (as in a lambda within an
          # argument), which would split the list.
          string(REGEX REPLACE "[ \t\r\n]+" " " shown "${shown}")
          string(REGEX REPLACE ";.*" " ..." shown "${shown}")
          string(STRIP "${shown}" shown)
          list(APPEND breaches "src/${file}:${number}: ${shown} (${door})")
        endif()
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
