# The input doors' check on small fixture trees: each case adds one file to a tree that keeps to
# the doors, and names the uses the check must report (none: it passes).
#   cmake -DCHECK=<check_input_doors.cmake> -DWORK=<scratch folder> -P input_doors_cases.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_cases.cmake)
set(CHECK_ARGS)

# check_case(<name> <file> <text> [<expected breach>...])
function(check_case name file text)
  set(expected ${ARGN})
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  # A tree that keeps to the doors: the reader builds on the library, the language files are the
  # program's own, and every other file reads through the reader with limits.
  file(WRITE ${tree}/src/core/json_reader.cpp
       "#include <nlohmann/json.hpp>\nbool whole = Json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true);\n")
  file(WRITE ${tree}/src/core/i18n.cpp "Json value = JsonReader::parse(bytes);\n")
  file(WRITE ${tree}/src/net/base_response.cpp
       "auto reading = JsonTask::read(std::move(*body), limits);\nconst Json json = JsonReader::readText(text.toUtf8()).value;\n")
  file(WRITE ${tree}/src/${file} "${text}")
  check_tree(${name} ${tree} ${expected})
endfunction()

check_case(libraryParseOutsideTheReader net/kivo_client.cpp
  "#include \"net/kivo_client.h\"\n\n// 生成 [ a bracket; and other characters that split CMake's lists\nconst Json answer = Json::parse(body, nullptr, false);\n"
  "src/net/kivo_client.cpp:4: Json::parse( (jsonLibrary)")
check_case(everyFormOfTheLibrarysReaders engine/sd_answer.cpp
  "auto a = nlohmann::json::parse(text);\nauto b = nlohmann::ordered_json::from_cbor(bytes);\nif (Json :: accept(text)) {}\nauto c = R\"({\"a\":1})\"_json;\nauto d = \"[1]\" _json;\n"
  "src/engine/sd_answer.cpp:1: json::parse( (jsonLibrary)"
  "src/engine/sd_answer.cpp:2: ordered_json::from_cbor( (jsonLibrary)"
  "src/engine/sd_answer.cpp:3: Json :: accept( (jsonLibrary)"
  "src/engine/sd_answer.cpp:4: \"\"_json (jsonLiteral)"
  "src/engine/sd_answer.cpp:5: \"\" _json (jsonLiteral)")
check_case(qtReaders model/store.h
  "#pragma once\nQJsonDocument doc = QJsonDocument::fromJson(bytes);\nQCborValue v = QCborValue::fromCbor(bytes);\n"
  "src/model/store.h:2: QJsonDocument::fromJson( (qtJson)"
  "src/model/store.h:3: QCborValue::fromCbor( (qtJson)")
check_case(unlimitedReaderOutsideItsAllowList photoshop/event.cpp
  "Json a = JsonReader::parse(text.toUtf8());\nJson b = JsonReader::parseCbor(frame, &error, depth);\nauto c = &JsonReader::parse;\nJson d = JsonReader::read(text, limits).value;\n"
  "src/photoshop/event.cpp:1: JsonReader::parse( (unlimitedJsonReader)"
  "src/photoshop/event.cpp:2: JsonReader::parseCbor( (unlimitedJsonReader)"
  "src/photoshop/event.cpp:3: JsonReader::parse (unlimitedJsonReader)")
# (Each file's uses are reported row by row.)
check_case(readerUnderAnotherName panel/index_bloc.cpp
  "using namespace JsonReader;\nusing JsonReader::parse;\nnamespace jr = JsonReader;\n"
  "src/panel/index_bloc.cpp:2: JsonReader::parse (unlimitedJsonReader)"
  "src/panel/index_bloc.cpp:1: using namespace JsonReader (jsonReaderAlias)"
  "src/panel/index_bloc.cpp:2: using JsonReader:: (jsonReaderAlias)"
  "src/panel/index_bloc.cpp:3: namespace jr = JsonReader (jsonReaderAlias)")
check_case(libraryInternalsOutsideTheReader fleet/frame_codec.cpp
  "auto format = nlohmann::detail::input_format_t::cbor;\n"
  "src/fleet/frame_codec.cpp:1: nlohmann::detail (jsonLibraryInternals)")
check_case(commentsTextsAndLookAlikes net/ali_log.cpp
  "// JsonReader::parse(stored) was the old way; Json::parse(x) too\n/* a block\n   Json::parse(y) */ const QString why = \"JsonReader::parse(\";\nconst char quote = '\"'; const QString url = \"http://x/Json::parse(\"; // \"Json::parse(\"\nauto a = EntryArguments::parse(list); auto b = MyJson::parse(t); auto c = Envelope::parse(body);\nauto d = JsonReader::parseText(t); auto e = Json::parsed; auto f = TypedJson::accept(x);\nR\"(Json::parse(\")\";\n")
check_case(aUseAfterLookAlikesOnItsLine app/entry_arguments.cpp
  "const QString url = \"http://x\"; const char q = '\"'; auto v = Json::parse(t); // \"\n/*\n*/ auto w = JsonReader::parse(u);\n"
  "src/app/entry_arguments.cpp:1: Json::parse( (jsonLibrary)"
  "src/app/entry_arguments.cpp:3: JsonReader::parse( (unlimitedJsonReader)")
check_case(sameUseTwiceOnALine core/json_file.cpp
  "Json a = Json::parse(x), b = Json::parse(y);\n"
  "src/core/json_file.cpp:1: Json::parse( (jsonLibrary)"
  "src/core/json_file.cpp:1: Json::parse( (jsonLibrary)")
check_case(theAllowedFilesKeepTheirUses core/json_reader.cpp
  "Json parse(QByteArrayView text) { return Json::parse(text.begin(), text.end()); }\nauto f = nlohmann::detail::input_format_t::cbor;\n")

# Pictures: the doors' own files keep their readers; any other file that reads a picture is named.
check_case(pictureReadersOutsideTheirDoor panel/image_gen_item_bloc.cpp
  "QImageReader reader(&buffer);\nQImage a = QImage::fromData(bytes); QPixmap b; b.loadFromData(bytes);\nQPixmap c(\"/tmp/x.png\"); QImage d = QImage(filePath); QIcon e{QStringLiteral(\"a.ico\")};\npng_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);\nQSvgRenderer svg(bytes); QMovie movie(&device);\n"
  "src/panel/image_gen_item_bloc.cpp:1: QImageReader (qtPictureReaders)"
  "src/panel/image_gen_item_bloc.cpp:5: QSvgRenderer (qtPictureReaders)"
  "src/panel/image_gen_item_bloc.cpp:5: QMovie (qtPictureReaders)"
  "src/panel/image_gen_item_bloc.cpp:2: QImage::fromData( (pictureFromBytes)"
  "src/panel/image_gen_item_bloc.cpp:2: loadFromData( (pictureFromBytes)"
  "src/panel/image_gen_item_bloc.cpp:3: QPixmap c(\" (pictureFromFile)"
  "src/panel/image_gen_item_bloc.cpp:3: QImage(filePath (pictureFromFile)"
  "src/panel/image_gen_item_bloc.cpp:3: QIcon e{QStringLiteral( (pictureFromFile)"
  "src/panel/image_gen_item_bloc.cpp:4: png_create_read_struct( (libpngReader)")
check_case(picturesBuiltFromOtherThings ui/pictures/tile_cache.cpp
  "QImage a(size, QImage::Format_ARGB32); QPixmap b = QPixmap(picture.size()); QIcon c(pixmap);\nQImage d = QImage(); QPixmap e = QPixmap::fromImage(std::move(a)); QImageWriter writer(&buffer, \"\");\n")
check_case(thePictureDoorsKeepTheirReaders picture/picture_region.cpp
  "QImageReader reader(device, header.qtFormat());\nreader.setAllocationLimit(limit);\n")

check_cases_end("the input doors' check")
