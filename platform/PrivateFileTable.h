#pragma once
// Gives the calling thread a table of open files of its own, holding only the standard streams,
// for a thread that opens and closes a file for every file it searches. On the table the process
// shares, each open and close takes the table's lock, and each call on a handle takes a reference
// on its file, which the threads of a run then pass between their cores thousands of times a
// second.
//
// The thread can use no handle that another thread opened (the window's event queue, a
// connection), and holds none open for it: what it opens is its own and is closed when it ends.
// So it must never hand a handle to another thread, nor call code that keeps a handle for the
// process. Where the system refuses (some sandboxes do), the thread goes on with the shared table.
void UsePrivateFileTable();
