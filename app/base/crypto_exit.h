#pragma once
// OpenSSL keeps state per thread and frees it when the thread ends; at the process's exit it
// frees every thread's state itself. A pool thread that ends while the process exits (the pool
// joins it just before, but a thread's own state goes after Qt has seen it finish) then frees
// the same block as the exit: a double free, and the exit aborts. So work run on a pool thread
// gives its OpenSSL state back at the end of each job, and a thread ends holding none.

namespace veldra::platform {

// Frees the calling thread's OpenSSL state now (made again if the thread uses OpenSSL later).
void releaseThreadCryptoState();

}  // namespace veldra::platform
