/* Counts, in a process it is preloaded into (LD_PRELOAD), the openings of the system's CA
 * bundle ($QUORVANE_CONTAR_PACOTE) and of the files of its CA folder
 * ($QUORVANE_CONTAR_PASTA), and writes "<bundle> <folder files>" to the file
 * $QUORVANE_CONTAR_SAIDA when the process ends. OpenSSL reads certificate files through
 * fopen; open is counted too. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int pacote, pasta;

static void contar(const char* caminho) {
  const char* p = getenv("QUORVANE_CONTAR_PACOTE");
  const char* d = getenv("QUORVANE_CONTAR_PASTA");
  if (!caminho) return;
  if (p && *p && strcmp(caminho, p) == 0) {
    ++pacote;
    return;
  }
  if (d && *d) {
    size_t n = strlen(d);
    if (strncmp(caminho, d, n) == 0 && caminho[n] == '/') ++pasta;
  }
}

#define PROXIMA(tipo, nome) ((tipo)dlsym(RTLD_NEXT, nome))

typedef FILE* (*fopen_t)(const char*, const char*);
typedef int (*open_t)(const char*, int, ...);
typedef int (*openat_t)(int, const char*, int, ...);

FILE* fopen(const char* caminho, const char* modo) {
  contar(caminho);
  return PROXIMA(fopen_t, "fopen")(caminho, modo);
}

FILE* fopen64(const char* caminho, const char* modo) {
  contar(caminho);
  return PROXIMA(fopen_t, "fopen64")(caminho, modo);
}

static mode_t Modo(int flags, va_list a) { return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(a, int) : 0; }

// Each name is a libc symbol of its own; the four share one body: the mode is read only
// when the flags say a file may be created.
#define ABRIR(nome)                                                     \
  int nome(const char* caminho, int flags, ...) {                       \
    va_list a;                                                          \
    va_start(a, flags);                                                 \
    mode_t m = Modo(flags, a);                                          \
    va_end(a);                                                          \
    contar(caminho);                                                    \
    return PROXIMA(open_t, #nome)(caminho, flags, m);                   \
  }
#define ABRIR_EM(nome)                                                  \
  int nome(int pastaFd, const char* caminho, int flags, ...) {          \
    va_list a;                                                          \
    va_start(a, flags);                                                 \
    mode_t m = Modo(flags, a);                                          \
    va_end(a);                                                          \
    contar(caminho);                                                    \
    return PROXIMA(openat_t, #nome)(pastaFd, caminho, flags, m);        \
  }

ABRIR(open)
ABRIR(open64)
ABRIR_EM(openat)
ABRIR_EM(openat64)

__attribute__((destructor)) static void Gravar(void) {
  const char* saida = getenv("QUORVANE_CONTAR_SAIDA");
  if (!saida || !*saida) return;
  FILE* f = PROXIMA(fopen_t, "fopen")(saida, "w");
  if (!f) return;
  fprintf(f, "%d %d\n", pacote, pasta);
  fclose(f);
}
