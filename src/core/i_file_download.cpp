/*
 * Anchors the interface's virtual destructor and its generated meta-object code here.
 */
#include "core/i_file_download.h"

IFileDownload::~IFileDownload() = default;

#include "moc_i_file_download.cpp"
