/* Preloaded into a host process (LD_PRELOAD) that must run without a display, to see whether
 * anything in it tries to reach an X server anyway: every connect() to an X socket (a local
 * /tmp/.X11-unix/X<n> socket, also in the abstract namespace, or TCP port 6000-6063) appends one
 * line "pid display-socket" to the file named by TARVIX_X11_LOG, and is refused as if no server
 * were there, so that a test never attaches to an X server it does not own (with DISPLAY unset,
 * X clients fall back to ":0"). Every other connect() goes on unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

typedef int (*ConnectFn)(int, const struct sockaddr*, socklen_t);

static void note(const char* what)
{
    const char* path = getenv("TARVIX_X11_LOG");
    if (path == NULL || *path == '\0')
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[256];
    const int n = snprintf(line, sizeof line, "%d %s\n", (int) getpid(), what);
    if (n > 0)
        (void) !write(fd, line, (size_t) (n < (int) sizeof line ? n : (int) sizeof line - 1));
    close(fd);
}

/* Whether addr is an X server's socket; logs it when it is. */
static int isX11(const struct sockaddr* addr, socklen_t len)
{
    if (addr == NULL)
        return 0;
    if (addr->sa_family == AF_UNIX && len > sizeof(sa_family_t))
    {
        const struct sockaddr_un* un = (const struct sockaddr_un*) addr;
        char path[sizeof un->sun_path + 1];
        const size_t n = len - sizeof(sa_family_t) < sizeof un->sun_path ? len - sizeof(sa_family_t)
                                                                          : sizeof un->sun_path;
        memcpy(path, un->sun_path, n);
        path[n] = '\0';
        /* An abstract socket name starts with a NUL byte. */
        const char* name = path[0] == '\0' ? path + 1 : path;
        if (strstr(name, ".X11-unix/X") != NULL)
        {
            note(name);
            return 1;
        }
    }
    else if (addr->sa_family == AF_INET || addr->sa_family == AF_INET6)
    {
        const unsigned port = addr->sa_family == AF_INET ? ntohs(((const struct sockaddr_in*) addr)->sin_port)
                                                         : ntohs(((const struct sockaddr_in6*) addr)->sin6_port);
        if (port >= 6000 && port < 6064)
        {
            char text[32];
            snprintf(text, sizeof text, "tcp:%u", port);
            note(text);
            return 1;
        }
    }
    return 0;
}

int connect(int fd, const struct sockaddr* addr, socklen_t len)
{
    static ConnectFn real = NULL;
    if (real == NULL)
        real = (ConnectFn) dlsym(RTLD_NEXT, "connect");
    if (isX11(addr, len))
    {
        errno = ECONNREFUSED;
        return -1;
    }
    return real(fd, addr, len);
}

/* Lets a test see that the probe is in the process. */
int tarvix_x11_probe_loaded(void)
{
    return 1;
}
