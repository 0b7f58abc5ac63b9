# The input doors' check on small fixture trees: each case adds one file to a tree that keeps to
# the doors, and names the uses the check must report (none: it passes).
#   cmake -DCHECK=<check_input_doors.cmake> -DWORK=<scratch folder> -P input_doors_cases.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_cases.cmake)
set(CHECK_ARGS)

# door_tree(<name> <out>)
# <out>: a fresh tree that keeps to the doors: the reader builds on the library, the language
# files are the program's own, and every other file reads through the reader with limits.
function(door_tree name out)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/src/core/json_reader.cpp
       "#include <nlohmann/json.hpp>\nbool whole = Json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true);\n")
  file(WRITE ${tree}/src/core/i18n.cpp "Json value = JsonReader::parse(bytes);\n")
  file(WRITE ${tree}/src/net/base_response.cpp
       "auto reading = JsonTask::read(std::move(*body), limits);\nconst Json json = JsonReader::readText(text.toUtf8()).value;\n")
  set(${out} ${tree} PARENT_SCOPE)
endfunction()

# check_case(<name> <file> <text> [<expected breach>...])
function(check_case name file text)
  door_tree(${name} tree)
  file(WRITE ${tree}/src/${file} "${text}")
  check_tree(${name} ${tree} ${ARGN})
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
check_case(aLiteralAloneInItsFile engine/sd_defaults.cpp
  "const Json defaults = \"{\\\"steps\\\": 20}\"_json;\n"
  "src/engine/sd_defaults.cpp:1: \"\"_json (jsonLiteral)")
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
  "QImageReader reader(&buffer);\nQImage a = QImage::fromData(bytes); QPixmap b; b.loadFromData(bytes);\nQPixmap c(\"/tmp/x.png\"); QImage d = QImage(filePath); QIcon e{QStringLiteral(\"a.ico\")};\npng_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);\nQSvgRenderer svg(bytes); QMovie movie(&device);\njpeg_create_decompress(&info); jpeg_read_header(&info, TRUE);\n"
  "src/panel/image_gen_item_bloc.cpp:1: QImageReader (qtPictureReaders)"
  "src/panel/image_gen_item_bloc.cpp:5: QSvgRenderer (qtPictureReaders)"
  "src/panel/image_gen_item_bloc.cpp:5: QMovie (qtPictureReaders)"
  "src/panel/image_gen_item_bloc.cpp:2: QImage::fromData( (pictureFromBytes)"
  "src/panel/image_gen_item_bloc.cpp:2: loadFromData( (pictureFromBytes)"
  "src/panel/image_gen_item_bloc.cpp:3: QPixmap c(\"\") (pictureFromFile)"
  "src/panel/image_gen_item_bloc.cpp:3: QImage(filePath) (pictureFromFile)"
  "src/panel/image_gen_item_bloc.cpp:3: QIcon e{QStringLiteral(\"\")} (pictureFromFile)"
  "src/panel/image_gen_item_bloc.cpp:4: png_create_read_struct( (libpngReader)"
  "src/panel/image_gen_item_bloc.cpp:6: jpeg_create_decompress( (libjpegReader)"
  "src/panel/image_gen_item_bloc.cpp:6: jpeg_read_header( (libjpegReader)")

# The common ways to open a picture file by its name, or to read a value from a stream, one a
# case: whatever the name is called, the check names the use and its row.
#   opening_case(<name> <line> <the use as shown> <row>)
function(opening_case name line shown door)
  check_case(${name} app/drop_target.cpp "${line}\n" "src/app/drop_target.cpp:1: ${shown} (${door})")
endfunction()
opening_case(imageFromPath "QImage picture = QImage(path);" "QImage(path)" pictureFromFile)
opening_case(imageDeclaredFromAName "QImage img(p);" "QImage img(p)" pictureFromFile)
opening_case(imageFromFile "setPicture(QImage(file));" "QImage(file)" pictureFromFile)
opening_case(imageFromFileName "const QImage picture = QImage(fileName);" "QImage(fileName)" pictureFromFile)
opening_case(pixmapFromPath "label->setPixmap(QPixmap(path));" "QPixmap(path)" pictureFromFile)
opening_case(iconFromAName "button->setIcon(QIcon(p));" "QIcon(p)" pictureFromFile)
opening_case(imageFromAFilesInfo "return QImage(info.absoluteFilePath());" "QImage(info.absoluteFilePath())" pictureFromFile)
opening_case(imageFromAUrl "emit dropped(QImage(url.toLocalFile()));" "QImage(url.toLocalFile())" pictureFromFile)
opening_case(imageWithItsFormat "QImage picture = QImage(p, \"PNG\");" "QImage(p, \"\")" pictureFromFile)
opening_case(imageInBraces "auto picture = QImage{name};" "QImage{name}" pictureFromFile)
opening_case(imageFromADataStream "QDataStream in(&file); QImage picture; in >> picture;" "in >> picture" pictureFromStream)
opening_case(jsonFromAStream "std::ifstream stream(path); Json value; stream >> value;" "stream >> value" jsonFromStream)
opening_case(imageLoaded "QImage img; img.load(p);" "img.load(p)" pictureLoad)

# The same ways in their other spellings; a name the file declares as a text as well as a picture
# is no picture; the inner picture of a picture is looked at too.
check_case(otherSpellingsOfAPictureFromAFile panel/custom_image_view.cpp
  "cache.insert(key, new QImage(p)); auto a = std::make_unique<QPixmap>(path); auto b = static_cast<QImage>(name);\nQBitmap mask(maskFile); QPixmap c(p, format, Qt::AutoColor); QImage d(p, nullptr);\nQPixmap *e = &m_pixmap; e->load(p); QIcon f; f.addFile(p);\nQImage g(const QImage &image) { return image; } QImage h(QString image) { return QImage(image); }\nQImage i(\n    dir.filePath(name)); QIcon j(QPixmap(p));\nQDataStream in(&file); QList<QImage> frames; in >> frames; in >> size >> *e;\n"
  "src/panel/custom_image_view.cpp:1: QImage(p) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:1: make_unique<QPixmap>(path) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:1: static_cast<QImage>(name) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:2: QBitmap mask(maskFile) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:2: QPixmap c(p, format, Qt::AutoColor) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:2: QImage d(p, nullptr) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:4: QImage(image) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:5: QImage i( dir.filePath(name)) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:6: QPixmap(p) (pictureFromFile)"
  "src/panel/custom_image_view.cpp:3: e->load(p) (pictureLoad)"
  "src/panel/custom_image_view.cpp:3: f.addFile(p) (pictureLoad)"
  "src/panel/custom_image_view.cpp:7: in >> frames (pictureFromStream)"
  "src/panel/custom_image_view.cpp:7: in >> size >> *e (pictureFromStream)")

# A class's members are declared in its header: a picture member is a picture in its source file.
door_tree(membersDeclaredInTheHeader tree)
file(WRITE ${tree}/src/fusion/style_grid_box.h "class StyleGridBox {\n    QPixmap m_shade;\n    QImage m_picture;\n};\n")
file(WRITE ${tree}/src/fusion/style_grid_box.cpp "void StyleGridBox::set() { m_icon = QIcon(m_shade); m_picture.load(m_path); }\n")
check_tree(membersDeclaredInTheHeader ${tree} "src/fusion/style_grid_box.cpp:1: m_picture.load(m_path) (pictureLoad)")

# Pictures built from memory the program holds, and the program's own pictures by their resource
# name or their helper, pass; so do the functions that take a file's name and give a picture, a
# picture written to a stream, and a template's arguments that end on a picture.
check_case(picturesBuiltFromOtherThings ui/pictures/tile_cache.cpp
  "void TileCache::paint(QSize size, const QPixmap &pixmap, const QImage &picture, const uchar *bits, int width, int height)\nQImage a(size, QImage::Format_ARGB32); QPixmap b = QPixmap(picture.size()); QIcon c(pixmap);\nQImage d = QImage(); QPixmap e = QPixmap::fromImage(std::move(a)); QImageWriter writer(&buffer, \"\");\nQImage f(width, height, QImage::Format_RGB32); QImage g(bits, width, height, width * 4, QImage::Format_ARGB32);\nQImage h(picture); QPixmap i(size); QBitmap j(width, height); QIcon k; QIcon l = QIcon(); QImage m = QImage(std::move(h));\nQPixmap n(\":/icons/close.png\"); QIcon o(QStringLiteral(\":/icons/app.png\")); QImage p = QImage(u\":/poster.png\"_s, \"PNG\");\nQIcon q(packagedPicture(texts->imgFile(key))); QIcon r(QPixmap::fromImage(picture.scaled(size)));\nQPixmap s(cell->box->size() * devicePixelRatioF()); cache.insert(key, new QImage(picture));\nQPixmap iconOf(LangImgKey key); QImage read(const QString &path, QRect region); QPixmap packagedPicture(const QString &path);\nstd::optional<QImage> covered(QSize box); std::function<QPixmap(const QString &)> open; k.addFile(\":/icons/close.png\");\nQDataStream out(&buffer); out << picture << size; QList<QList<QImage>> pages; QCoro::Task<BaseResponse<Json>> send(Json body);\n")
check_case(thePictureDoorsKeepTheirReaders picture/picture_region.cpp
  "QImageReader reader(device, header.qtFormat());\nreader.setAllocationLimit(limit);\n")
check_case(theJpegDoorKeepsItsReader picture/jpeg_reader.cpp
  "jpeg_create_decompress(&read->info);\njpeg_read_header(&read->info, TRUE);\njpeg_start_decompress(&read->info);\n")
check_case(theProgramsOwnPicturesThroughTheirHelper ui/pictures/packaged_picture.cpp
  "QIcon packagedIcon(const QString &path)\n{\n    return QIcon(path);\n}\n")

check_cases_end("the input doors' check")
