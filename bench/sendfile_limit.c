/* The fastest a server on this machine can hand one file to a client over
 * loopback: a child process receives into a buffer and throws the bytes away
 * (as `curl -o /dev/null` does), the parent sends the whole file with
 * sendfile(2) from the page cache. Prints the rate in MiB/s.
 *
 * usage: sendfile_limit FILE
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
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

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    int file = open(argv[1], O_RDONLY);
    struct stat status;
    if (file < 0 || fstat(file, &status) < 0)
        die(argv[1]);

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
    off_t offset = 0;
    while (offset < status.st_size) {
        if (sendfile(sock, file, &offset, (size_t)(status.st_size - offset)) < 0)
            die("sendfile");
    }
    close(sock);
    int child_status = 0;
    waitpid(receiver, &child_status, 0);
    double elapsed = now() - start;
    if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0)
        return 1;
    printf("%.1f\n", (double)status.st_size / (1024.0 * 1024.0) / elapsed);
    return 0;
}
