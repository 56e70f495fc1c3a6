#pragma once
// Boost.Regex over content through an iterator that looks at the run's stop as Boost steps
// through the content. Boost cannot otherwise be interrupted: on content that makes it
// backtrack it may search for minutes before its own bound gives up. With this, a stop ends such
// a search within a fraction of a second (EngineStopped is thrown through Boost, which lets
// exceptions pass and frees what it holds).
#include <boost/regex.hpp>

class StopToken;

struct EngineStopped {};

// Whether expression matches anywhere in [begin, end); throws EngineStopped once stop is
// requested (either level), and the engine's own errors. stop may be null: never stopped.
bool StoppableSearch(const boost::regex& expression, const char* begin, const char* end,
                     const StopToken* stop);
