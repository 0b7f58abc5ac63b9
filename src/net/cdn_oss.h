#pragma once

#include "net/assets_cloud_storage.h"

// The storage object the program uses; all its behaviour is the base's.
class CDNOss : public AssetsCloudStorage {
};
