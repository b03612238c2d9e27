// The host of the web build: the few calls the program makes into the page's
// script (web_host.js), which runs it in a worker of the page or in node.
// The host holds the console's cells as the page shows them, the keys typed,
// the chosen game file and the listing files; the platform sources of this
// folder are the only callers. Errors are errno values of the build's C
// library, as the POSIX sources return them, so that os_error.cc maps them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The console: a grid of rows x cols cells in the page, or none (node: the
// standard streams), when hasGrid is 0.
int kalvoroHostHasGrid(void);
int kalvoroHostRows(void);
int kalvoroHostCols(void);
// Bytes to standard output (no grid) or to the error stream.
void kalvoroHostWriteOutput(const char* bytes, size_t size);
void kalvoroHostWriteError(const char* bytes, size_t size);
// The page's cells: for each cell its byte, then a colour (0 plain, 1 the
// box, 2 the choice); the cursor's place, or a row of -1 when it is hidden;
// the number of bells since the last call.
void kalvoroHostShowCells(const uint8_t* cells, int rows, int cols, int cursorRow, int cursorCol,
                          int bells);
// Keyboard bytes into buf: their count, 0 when none came within timeoutMs
// (negative: no limit), -1 once no key can come any more. In the page a wait
// gives the worker's event loop its turn.
int kalvoroHostReadKeys(char* buf, size_t capacity, int timeoutMs);
// Milliseconds on a steady clock.
double kalvoroHostNow(void);
// Whether mouse clicks are reported as keyboard bytes (the prompt only).
void kalvoroHostMouseReporting(int on);

// The game file: 1 when `name` (UTF-8) is a file the run can see by that
// exact name, else 0; an open gives a handle or minus the error, a read the
// count (0 at the end) or minus the error. In the page a read waits while
// the browser reads the next slices of the file.
int kalvoroHostFileExists(const char* name);
// The name of the folder's file `index` (UTF-8; folders are not among them)
// into buf: its length (0 when it does not fit), or -1 past the last one.
int kalvoroHostFileName(int index, char* buf, size_t capacity);
int kalvoroHostOpen(const char* name);
long kalvoroHostRead(int handle, char* buf, size_t size);
void kalvoroHostClose(int handle);

// The listing files in the run's folder: create gives a handle or minus the
// error; write and close give 0 or the error.
int kalvoroHostCreate(const char* name);
int kalvoroHostWrite(int handle, const char* bytes, size_t size);
int kalvoroHostCloseListing(int handle);
void kalvoroHostRemove(const char* name);

// The run's peer (platform/peer.h): start gives 1 when the host has one for
// the run (once a run), else 0; send hands it bytes (copied, in order,
// never waiting); finish waits for its answer to everything sent and gives
// the answer's size, or -1 when the peer failed; takeAnswer then copies the
// answer into buf. In the page the peer is a worker, whose answer finish
// waits for.
int kalvoroHostPeerStart(void);
void kalvoroHostPeerSend(const char* bytes, size_t size);
long kalvoroHostPeerFinish(void);
void kalvoroHostPeerTakeAnswer(char* buf);
}
