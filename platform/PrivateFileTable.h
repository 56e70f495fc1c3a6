#pragma once
// Gives the calling thread a table of open files of its own, for a thread that opens and closes
// a file for every file it searches. On the table the process shares, each open and close takes
// the table's lock, and each call on a handle takes a reference on its file, which the threads of
// a run then pass between their cores thousands of times a second.
//
// The thread's table begins as a copy of the process's: a file that another thread closes
// meanwhile stays open until this thread ends; what this thread opens is its own, and closed
// when it ends. It must never hand a handle to another thread. Where the system refuses (some
// sandboxes do), the thread goes on with the shared table.
void UsePrivateFileTable();
