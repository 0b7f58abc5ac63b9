#pragma once

#include <QString>

// The kind of list whose empty page a list wrapper shows, in its fixed index order.
enum class ListViewScene { DEFAULT, CONN_LIST, PHOTOSHOP_LIST, MORE_STYLE };

// "ListViewScene." followed by the value's name.
QString toString(ListViewScene scene);
