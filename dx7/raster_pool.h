// Worker threads of the software rasteriser: a large primitive's bands of
// rows are filled side by side by the workers and the calling thread. The
// pool is started once with the first Direct3D device; the draw that hands
// it jobs returns only when every job is done, so the drawing stays in the
// calling thread's order.
#pragma once

enum { RPOOL_MAX_THREADS = 8 };

// Starts the pool the first time (later calls do nothing): as many threads
// as the machine has cores, at most RPOOL_MAX_THREADS, the calling thread
// counted among them; QUORB_RASTER_THREADS=n sets the number (1: the
// calling thread alone, no workers).
void rpool_start();
// The number rpool_start chooses.
int rpool_threads_wanted();
// Stops the workers there are and starts n - 1 new ones (n from 1 to
// RPOOL_MAX_THREADS); tests and benchmarks compare the two modes with it.
void rpool_resize(int n);
// Threads that share the jobs, the calling thread included (1 before the start).
int rpool_threads();
// Runs fn(arg, j) for every j from 0 to jobs - 1 (at most 65535) on the
// workers and the calling thread, in any order and at the same time;
// returns when every call has returned.
void rpool_run(int jobs, void (*fn)(void* arg, int job), void* arg);
