/* The fastest a server on this machine can hand one file to a client over
 * loopback, sent whole with sendfile(2) from the page cache.
 *
 * usage: sendfile_limit FILE
 *   A child process receives into a 1 MiB buffer and throws the bytes away.
 *   Prints the rate in MiB/s.
 * usage: sendfile_limit --serve PORT COUNT FILE
 *   Answers COUNT HTTP requests on 127.0.0.1:PORT, each with the whole file
 *   behind a minimal header, so that the benchmark's own client (curl, which
 *   hands what it receives to the output 16 KiB at a time) can be timed
 *   against a sender that does nothing but sendfile.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void die(const char *what)
{
    perror(what);
    exit(1);
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void receive_all(struct sockaddr_in address)
{
    static char buffer[1 << 20];
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0 || connect(sock, (struct sockaddr *)&address, sizeof address) < 0)
        die("connect");
    ssize_t n;
    while ((n = recv(sock, buffer, sizeof buffer, 0)) > 0)
        ;
    if (n < 0)
        die("recv");
    _exit(0);
}

static int open_file(const char *path, struct stat *status)
{
    int file = open(path, O_RDONLY);
    if (file < 0 || fstat(file, status) < 0)
        die(path);
    return file;
}

static void send_file(int sock, int file, off_t size)
{
    off_t offset = 0;
    while (offset < size) {
        if (sendfile(sock, file, &offset, (size_t)(size - offset)) < 0)
            die("sendfile");
    }
}

/* Reads the request up to its blank line; the request itself is ignored. */
static int read_request(int sock)
{
    char request[8192];
    size_t used = 0;
    while (used < sizeof request - 1) {
        ssize_t n = recv(sock, request + used, sizeof request - 1 - used, 0);
        if (n <= 0)
            return -1;
        used += (size_t)n;
        request[used] = '\0';
        if (strstr(request, "\r\n\r\n"))
            return 0;
    }
    return -1;
}

static int serve(int port, int count, const char *path)
{
    struct stat status;
    int file = open_file(path, &status);
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((uint16_t)port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0 ||
        bind(listener, (struct sockaddr *)&address, sizeof address) < 0 || listen(listener, 4) < 0)
        die("listen");
    printf("listening\n");
    fflush(stdout);
    for (int served = 0; served < count; ++served) {
        int sock = accept(listener, NULL, NULL);
        if (sock < 0)
            die("accept");
        if (read_request(sock) == 0) {
            char header[128];
            int length = snprintf(header, sizeof header,
                                  "HTTP/1.0 200 OK\r\nContent-Length: %lld\r\n\r\n",
                                  (long long)status.st_size);
            if (send(sock, header, (size_t)length, MSG_NOSIGNAL) != length)
                die("send");
            send_file(sock, file, status.st_size);
        }
        close(sock);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "--serve") == 0)
        return serve(atoi(argv[2]), atoi(argv[3]), argv[4]);
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n       %s --serve PORT COUNT FILE\n", argv[0], argv[0]);
        return 2;
    }
    struct stat status;
    int file = open_file(argv[1], &status);

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {.sin_family = AF_INET};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, (struct sockaddr *)&address, sizeof address) < 0 ||
        listen(listener, 1) < 0 || getsockname(listener, (struct sockaddr *)&address, &length) < 0)
        die("listen");

    pid_t receiver = fork();
    if (receiver < 0)
        die("fork");
    if (receiver == 0)
        receive_all(address);

    int sock = accept(listener, NULL, NULL);
    if (sock < 0)
        die("accept");
    double start = now();
    send_file(sock, file, status.st_size);
    close(sock);
    int child_status = 0;
    waitpid(receiver, &child_status, 0);
    double elapsed = now() - start;
    if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0)
        return 1;
    printf("%.1f\n", (double)status.st_size / (1024.0 * 1024.0) / elapsed);
    return 0;
}
