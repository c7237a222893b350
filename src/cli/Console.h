#pragma once

namespace Kitrestore::Console
{

/** Whether standard input is a terminal a person types into, so that a question can be asked there. On Windows,
    input from NUL passes the C library's test for a terminal, so the console itself is asked. */
[[nodiscard]] bool canAsk();

} // namespace Kitrestore::Console
