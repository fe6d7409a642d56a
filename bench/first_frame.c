/* Preloaded into the game by measure_start.py: writes the CLOCK_MONOTONIC time (ns) of the
 * first SDL_RenderPresent and the CPU time the process used until then (ns, all threads) to
 * the file named by FIRST_FRAME_FILE, then presents as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void SDL_RenderPresent(void* renderer) {
  static int written;
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  if (!written) {
    written = 1;
    struct timespec now, cpu;
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const char* name = getenv("FIRST_FRAME_FILE");
    FILE* f = name ? fopen(name, "w") : NULL;
    if (f) {
      fprintf(f, "%lld %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
              (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
      fclose(f);
    }
  }
  real(renderer);
}
