// The least a walk of whole data files can cost: every slot of each file read with
// one pread of its record length, as the programs read records, and nothing else
// done with it but counting the live ones (a slot beginning with four zero bytes).
// bench/suite times it as the floor of the jobs that walk the same files.
//
//   read_floor FILE ...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_floor FILE ...\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    struct stat info {};
    unsigned char header[14];
    if (fd < 0 || fstat(fd, &info) != 0 || pread(fd, header, sizeof header, 0) != sizeof header) {
      std::perror(argv[i]);
      return 1;
    }
    const std::size_t length = header[12] | (header[13] << 8);  // the record length, little-endian
    if (length < sizeof header) {
      std::fprintf(stderr, "%s: not a data file\n", argv[i]);
      return 1;
    }
    std::vector<unsigned char> record(length);
    const int64_t slots = info.st_size / static_cast<int64_t>(length);
    int64_t live = 0;
    for (int64_t slot = 1; slot < slots; ++slot) {
      if (pread(fd, record.data(), length, slot * static_cast<int64_t>(length)) !=
          static_cast<ssize_t>(length)) {
        std::perror(argv[i]);
        return 1;
      }
      uint32_t status = 0;
      std::memcpy(&status, record.data(), sizeof status);
      if (status == 0) ++live;
    }
    close(fd);
    std::printf("%s %lld records\n", argv[i], static_cast<long long>(live));
  }
  return 0;
}
