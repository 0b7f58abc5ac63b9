#pragma once

// The load state of a paged list, in its fixed index order.
enum class SuperListState { LOADING, COMPLETED, EMPTY_DATA, ERROR, TIMEOUT };
