#pragma once

// How a walk over a result set ended.
enum class WalkStatus
{
    Done,       // walked to the end
    Superseded, // a newer lookup began during the walk: change nothing more
    Failed,     // the statement could not be run (see the error text)
};
