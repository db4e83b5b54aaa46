#include "platform/files/file_stamp.h"

#include <sys/stat.h>

#include <QFile>

namespace tagwright::platform {

FileStamp stampFromStat(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.size = st.st_size;
  stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  return stamp;
}

FileStamp stampOfFile(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return stampFromStat(st);
}

}  // namespace tagwright::platform
