/* libisofs's local file system on Windows, in place of its fs_local.c, whose narrow POSIX calls
   open only names the ANSI code page can hold. Paths are UTF-8 with '/' between names
   ("C:/Photos/2019", "//server/share/x"): libisofs takes a file's name from its path after
   the last '/'. Every file and folder is reached through the wide API.

   A link (symbolic link, junction) is what it leads to, as the folder search shows links to
   folders on Windows: a file's contents, a folder's tree. A folder that is one of the folders
   above it (a link leading back) is listed as empty, so the walk ends. A link that leads
   nowhere cannot be read. There are no owners, ACLs or extended attributes to carry; the
   permissions are 0755 for a folder, 0644 for a file (0444 when it is read-only). Files have
   no inode numbers libisofs could compare, so none is ever taken for a hard link of another. */

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <libisofs/libisofs.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* The one instance, shared as libisofs shares its own. */
static IsoFilesystem *local_fs = NULL;

typedef struct {
  IsoFileSource *parent; /* a reference; NULL at the top of a path */
  char *path;            /* UTF-8, '/'-separated */
  char *name;            /* UTF-8 */
  int opened;            /* 0 no, 1 file, 2 folder */
  HANDLE file;
  HANDLE find;           /* INVALID_HANDLE_VALUE once the listing ended (or was empty) */
  WIN32_FIND_DATAW record;
  int pending;           /* `record` holds an entry not handed out yet */
  int has_id;            /* a folder's identity, once looked up */
  DWORD volume;
  uint64_t index;
} Source;

static const IsoFileSourceIface source_class;

static int error_code(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return (int)ISO_FILE_DOESNT_EXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return (int)ISO_FILE_ACCESS_DENIED;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return (int)ISO_FILE_BAD_PATH;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return (int)ISO_OUT_OF_MEM;
    default:
      return (int)ISO_FILE_ERROR;
  }
}

/* `path` for the wide API: '\' between names, and the long form ("\\?\C:\…", "\\?\UNC\…")
   once it would pass the system's limit. NULL when it is no UTF-8. free() it. */
static wchar_t *api_path(const char *path, const wchar_t *suffix) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, NULL, 0);
  if (units <= 0) return NULL;
  const size_t suffix_units = suffix != NULL ? wcslen(suffix) : 0;
  wchar_t *wide = malloc(((size_t)units + suffix_units) * sizeof(wchar_t));
  if (wide == NULL) return NULL;
  MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, units);
  if (suffix != NULL) wcscat(wide, suffix);
  for (wchar_t *c = wide; *c != L'\0'; ++c)
    if (*c == L'/') *c = L'\\';
  if (wcslen(wide) < MAX_PATH - 12 || wcsncmp(wide, L"\\\\?\\", 4) == 0) return wide;

  const DWORD needed = GetFullPathNameW(wide, 0, NULL, NULL);
  wchar_t *full = needed > 0 ? malloc(needed * sizeof(wchar_t)) : NULL;
  if (full == NULL || GetFullPathNameW(wide, needed, full, NULL) == 0) {
    free(full);
    return wide;
  }
  free(wide);
  /* "\\server\share\x" becomes "\\?\UNC\server\share\x", "C:\x" "\\?\C:\x". */
  const int unc = full[0] == L'\\' && full[1] == L'\\';
  const wchar_t *prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  const wchar_t *rest = unc ? full + 1 : full;
  wchar_t *result = malloc((wcslen(prefix) + wcslen(rest) + 1) * sizeof(wchar_t));
  if (result != NULL) {
    wcscpy(result, prefix);
    wcscat(result, rest);
  }
  free(full);
  return result;
}

static char *utf8_of(const wchar_t *wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
  if (bytes <= 0) return NULL;
  char *text = malloc((size_t)bytes);
  if (text != NULL) WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, bytes, NULL, NULL);
  return text;
}

/* FILETIME counts 100 ns steps from 1601-01-01. */
static time_t unix_time(FILETIME time) {
  const int64_t steps = (int64_t)(((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime);
  return (time_t)((steps - 116444736000000000LL) / 10000000LL);
}

/* What the source's path leads to, links followed. */
static int look_up(const Source *data, BY_HANDLE_FILE_INFORMATION *info) {
  wchar_t *wide = api_path(data->path, NULL);
  if (wide == NULL) return (int)ISO_FILE_BAD_PATH;
  const HANDLE handle = CreateFileW(wide, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  free(wide);
  if (handle == INVALID_HANDLE_VALUE) return error_code(GetLastError());
  const BOOL found = GetFileInformationByHandle(handle, info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  return found ? (int)ISO_SUCCESS : error_code(error);
}

static int source_stat(IsoFileSource *src, struct stat *st) {
  if (src == NULL || st == NULL) return (int)ISO_NULL_POINTER;
  BY_HANDLE_FILE_INFORMATION info;
  const int result = look_up(src->data, &info);
  if (result < 0) return result;
  memset(st, 0, sizeof *st);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    st->st_mode = S_IFDIR | 0755;
  } else {
    st->st_mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? S_IFREG | 0444 : S_IFREG | 0644;
    st->st_size = (off_t)(((uint64_t)info.nFileSizeHigh << 32) | info.nFileSizeLow);
  }
  st->st_nlink = 1;
  st->st_mtime = unix_time(info.ftLastWriteTime);
  st->st_atime = unix_time(info.ftLastAccessTime);
  st->st_ctime = st->st_mtime; /* Windows keeps no time of the last change of the attributes */
  return (int)ISO_SUCCESS;
}

static char *source_get_path(IsoFileSource *src) {
  return strdup(((Source *)src->data)->path);
}

static char *source_get_name(IsoFileSource *src) {
  return strdup(((Source *)src->data)->name);
}

static int source_access(IsoFileSource *src) {
  if (src == NULL) return (int)ISO_NULL_POINTER;
  const Source *data = src->data;
  BY_HANDLE_FILE_INFORMATION info;
  int result = look_up(data, &info);
  if (result < 0) return result;
  const int folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  wchar_t *wide = api_path(data->path, NULL);
  if (wide == NULL) return (int)ISO_FILE_BAD_PATH;
  const HANDLE handle =
      CreateFileW(wide, folder ? FILE_LIST_DIRECTORY : GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                  folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, NULL);
  free(wide);
  if (handle == INVALID_HANDLE_VALUE) return error_code(GetLastError());
  CloseHandle(handle);
  return (int)ISO_SUCCESS;
}

/* Takes the identity of the folder `data` (volume and file index) once. */
static int take_id(Source *data) {
  if (data->has_id) return (int)ISO_SUCCESS;
  BY_HANDLE_FILE_INFORMATION info;
  const int result = look_up(data, &info);
  if (result < 0) return result;
  data->has_id = 1;
  data->volume = info.dwVolumeSerialNumber;
  data->index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
  return (int)ISO_SUCCESS;
}

/* Whether the folder `data` is one of the folders above it, up to the drive's root: those of
   the path it was given by too, which were never listed. */
static int leads_back(const Source *data) {
  for (IsoFileSource *above = data->parent; above != NULL; above = ((Source *)above->data)->parent) {
    Source *folder = above->data;
    if (take_id(folder) >= 0 && folder->volume == data->volume && folder->index == data->index)
      return 1;
  }
  return 0;
}

static int open_folder(Source *data) {
  const int result = take_id(data);
  if (result < 0) return result;
  data->find = INVALID_HANDLE_VALUE;
  data->pending = 0;
  data->opened = 2;
  if (leads_back(data)) return (int)ISO_SUCCESS;

  const size_t length = strlen(data->path);
  wchar_t *pattern = api_path(data->path, length > 0 && data->path[length - 1] == '/' ? L"*" : L"/*");
  if (pattern == NULL) {
    data->opened = 0;
    return (int)ISO_FILE_BAD_PATH;
  }
  data->find = FindFirstFileExW(pattern, FindExInfoBasic, &data->record, FindExSearchNameMatch,
                                NULL, 0);
  free(pattern);
  if (data->find == INVALID_HANDLE_VALUE) {
    const DWORD find_error = GetLastError();
    /* A drive's root has no "." or "..": an empty one finds nothing, which is no failure. */
    if (find_error == ERROR_FILE_NOT_FOUND || find_error == ERROR_NO_MORE_FILES)
      return (int)ISO_SUCCESS;
    data->opened = 0;
    return error_code(find_error);
  }
  data->pending = 1;
  return (int)ISO_SUCCESS;
}

static int source_open(IsoFileSource *src) {
  if (src == NULL) return (int)ISO_NULL_POINTER;
  Source *data = src->data;
  if (data->opened) return (int)ISO_FILE_ALREADY_OPENED;
  BY_HANDLE_FILE_INFORMATION info;
  const int result = look_up(data, &info);
  if (result < 0) return result;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return open_folder(data);

  wchar_t *wide = api_path(data->path, NULL);
  if (wide == NULL) return (int)ISO_FILE_BAD_PATH;
  /* Others may go on reading and writing: the image's writer checks afterwards what changed. */
  data->file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  free(wide);
  if (data->file == INVALID_HANDLE_VALUE) return error_code(GetLastError());
  data->opened = 1;
  return (int)ISO_SUCCESS;
}

static int source_close(IsoFileSource *src) {
  if (src == NULL) return (int)ISO_NULL_POINTER;
  Source *data = src->data;
  int result = (int)ISO_SUCCESS;
  switch (data->opened) {
    case 1:
      if (!CloseHandle(data->file)) result = (int)ISO_FILE_ERROR;
      break;
    case 2:
      if (data->find != INVALID_HANDLE_VALUE && !FindClose(data->find)) result = (int)ISO_FILE_ERROR;
      break;
    default:
      return (int)ISO_FILE_NOT_OPENED;
  }
  data->opened = 0;
  return result;
}

static int source_read(IsoFileSource *src, void *buf, size_t count) {
  if (src == NULL || buf == NULL) return (int)ISO_NULL_POINTER;
  if (count == 0) return (int)ISO_WRONG_ARG_VALUE;
  Source *data = src->data;
  if (data->opened == 2) return (int)ISO_FILE_IS_DIR;
  if (data->opened != 1) return (int)ISO_FILE_NOT_OPENED;
  /* Up to `count` bytes, fewer only at the end of the file; the result must fit an int. */
  if (count > INT_MAX) count = INT_MAX;
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    const DWORD want = count - done > (1u << 20) ? (1u << 20) : (DWORD)(count - done);
    if (!ReadFile(data->file, (char *)buf + done, want, &got, NULL)) return (int)ISO_FILE_READ_ERROR;
    if (got == 0) break;
    done += got;
  }
  return (int)done;
}

static off_t source_lseek(IsoFileSource *src, off_t offset, int flag) {
  if (src == NULL) return (off_t)ISO_NULL_POINTER;
  static const DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  if (flag < 0 || flag > 2) return (off_t)ISO_WRONG_ARG_VALUE;
  Source *data = src->data;
  if (data->opened == 2) return (off_t)ISO_FILE_IS_DIR;
  if (data->opened != 1) return (off_t)ISO_FILE_NOT_OPENED;
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(data->file, distance, &position, methods[flag])) return (off_t)ISO_ERROR;
  return (off_t)position.QuadPart;
}

static int new_source(IsoFileSource *parent, const char *path, const char *name,
                      IsoFileSource **src);

static int source_readdir(IsoFileSource *src, IsoFileSource **child) {
  if (src == NULL || child == NULL) return (int)ISO_NULL_POINTER;
  Source *data = src->data;
  if (data->opened == 1) return (int)ISO_FILE_IS_NOT_DIR;
  if (data->opened != 2) return (int)ISO_FILE_NOT_OPENED;
  for (;;) {
    if (data->find == INVALID_HANDLE_VALUE) return 0;
    if (!data->pending) {
      if (!FindNextFileW(data->find, &data->record)) {
        const DWORD error = GetLastError();
        FindClose(data->find);
        data->find = INVALID_HANDLE_VALUE;
        return error == ERROR_NO_MORE_FILES ? 0 : (int)ISO_FILE_ERROR;
      }
    }
    data->pending = 0;
    const wchar_t *name = data->record.cFileName;
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
    char *utf8 = utf8_of(name);
    if (utf8 == NULL) return (int)ISO_OUT_OF_MEM;
    const size_t length = strlen(data->path);
    char *path = malloc(length + strlen(utf8) + 2);
    if (path == NULL) {
      free(utf8);
      return (int)ISO_OUT_OF_MEM;
    }
    strcpy(path, data->path);
    if (length == 0 || data->path[length - 1] != '/') strcat(path, "/");
    strcat(path, utf8);
    const int result = new_source(src, path, utf8, child);
    free(path);
    free(utf8);
    return result < 0 ? result : 1;
  }
}

static int source_readlink(IsoFileSource *src, char *buf, size_t bufsiz) {
  (void)src;
  (void)buf;
  (void)bufsiz;
  return (int)ISO_FILE_IS_NOT_SYMLINK; /* links are shown as what they lead to */
}

static IsoFilesystem *source_get_filesystem(IsoFileSource *src) {
  return src == NULL ? NULL : local_fs;
}

static void source_free(IsoFileSource *src) {
  Source *data = src->data;
  if (data->opened) source_close(src);
  if (data->parent != NULL) iso_file_source_unref(data->parent);
  free(data->path);
  free(data->name);
  free(data);
  iso_filesystem_unref(local_fs);
}

static int source_get_aa_string(IsoFileSource *src, unsigned char **aa_string, int flag) {
  (void)src;
  (void)flag;
  *aa_string = NULL; /* no ACLs or extended attributes */
  return 1;
}

static int source_clone(IsoFileSource *old_src, IsoFileSource **new_src, int flag) {
  if (flag) return (int)ISO_STREAM_NO_CLONE;
  const Source *data = old_src->data;
  return new_source(data->parent, data->path, data->name, new_src);
}

static const IsoFileSourceIface source_class = {
    2,
    source_get_path,
    source_get_name,
    source_stat, /* lstat: links are what they lead to */
    source_stat,
    source_access,
    source_open,
    source_close,
    source_read,
    source_readdir,
    source_readlink,
    source_get_filesystem,
    source_free,
    source_lseek,
    source_get_aa_string,
    source_clone,
};

static int new_source(IsoFileSource *parent, const char *path, const char *name,
                      IsoFileSource **src) {
  Source *data = calloc(1, sizeof *data);
  IsoFileSource *made = malloc(sizeof *made);
  if (data != NULL) {
    data->path = strdup(path);
    data->name = strdup(name);
  }
  if (data == NULL || made == NULL || data->path == NULL || data->name == NULL) {
    if (data != NULL) {
      free(data->path);
      free(data->name);
    }
    free(data);
    free(made);
    return (int)ISO_OUT_OF_MEM;
  }
  data->file = INVALID_HANDLE_VALUE;
  data->find = INVALID_HANDLE_VALUE;
  data->parent = parent;
  if (parent != NULL) iso_file_source_ref(parent);
  made->class = &source_class;
  made->refcount = 1;
  made->data = data;
  iso_filesystem_ref(local_fs);
  *src = made;
  return (int)ISO_SUCCESS;
}

/* The length of the root at the start of `path` (already '/'-separated): "C:/", "//server/share/",
   or 0 when it has none. */
static size_t root_length(const char *path) {
  if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && path[2] == '/')
    return 3;
  if (path[0] == '/' && path[1] == '/') {
    const char *server_end = strchr(path + 2, '/');
    if (server_end == NULL || server_end == path + 2) return 0;
    const char *share_end = strchr(server_end + 1, '/');
    if (share_end == server_end + 1) return 0;
    return share_end == NULL ? strlen(path) : (size_t)(share_end - path) + 1;
  }
  return 0;
}

/* Each folder on the way to the absolute `path`, from its root, so that a link leading back
   into any of them is seen. */
static int fs_get_by_path(IsoFilesystem *fs, const char *path, IsoFileSource **file) {
  if (fs == NULL || path == NULL || file == NULL) return (int)ISO_NULL_POINTER;
  char *normal = strdup(path);
  if (normal == NULL) return (int)ISO_OUT_OF_MEM;
  for (char *c = normal; *c != '\0'; ++c)
    if (*c == '\\') *c = '/';
  const size_t root = root_length(normal);
  if (root == 0) {
    free(normal);
    return (int)ISO_FILE_BAD_PATH;
  }
  const char saved = normal[root];
  normal[root] = '\0';
  IsoFileSource *current = NULL;
  int result = new_source(NULL, normal, normal, &current);
  normal[root] = saved;

  char *walked = calloc(strlen(normal) + 2, 1);
  if (walked == NULL) result = (int)ISO_OUT_OF_MEM;
  if (walked != NULL) memcpy(walked, normal, root);
  for (char *name = normal + root; result >= 0 && *name != '\0';) {
    char *end = strchr(name, '/');
    if (end != NULL) *end = '\0';
    if (*name != '\0' && strcmp(name, ".") != 0) {
      if (strcmp(name, "..") == 0) {
        result = (int)ISO_FILE_BAD_PATH; /* absolute paths come resolved */
        break;
      }
      const size_t length = strlen(walked);
      if (length > 0 && walked[length - 1] != '/') strcat(walked, "/");
      strcat(walked, name);
      IsoFileSource *child = NULL;
      result = new_source(current, walked, name, &child);
      iso_file_source_unref(current);
      current = child;
    }
    if (end == NULL) break;
    name = end + 1;
  }
  free(walked);
  free(normal);
  if (result < 0) {
    if (current != NULL) iso_file_source_unref(current);
    return result;
  }
  /* It must exist, as libisofs's own local file system checks. */
  BY_HANDLE_FILE_INFORMATION info;
  result = look_up(current->data, &info);
  if (result < 0) {
    iso_file_source_unref(current);
    return result;
  }
  *file = current;
  return (int)ISO_SUCCESS;
}

static int fs_get_root(IsoFilesystem *fs, IsoFileSource **root) {
  /* No single root on Windows: the current drive's. */
  wchar_t drive[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, drive);
  if (length < 2 || length >= MAX_PATH || drive[1] != L':') return (int)ISO_FILE_ERROR;
  char path[4] = {(char)drive[0], ':', '/', '\0'};
  return fs_get_by_path(fs, path, root);
}

/* 0: libisofs gives each file a number of its own, and never takes two for one. */
static unsigned int fs_get_id(IsoFilesystem *fs) {
  (void)fs;
  return 0;
}

static int fs_open(IsoFilesystem *fs) {
  (void)fs;
  return (int)ISO_SUCCESS;
}

static int fs_close(IsoFilesystem *fs) {
  (void)fs;
  return (int)ISO_SUCCESS;
}

static void fs_free(IsoFilesystem *fs) {
  free(fs);
  local_fs = NULL;
}

int iso_local_filesystem_new(IsoFilesystem **fs) {
  if (fs == NULL) return (int)ISO_NULL_POINTER;
  if (local_fs != NULL) {
    iso_filesystem_ref(local_fs);
  } else {
    local_fs = calloc(1, sizeof *local_fs);
    if (local_fs == NULL) return (int)ISO_OUT_OF_MEM;
    memcpy(local_fs->type, "file", 4);
    local_fs->refcount = 1;
    local_fs->get_root = fs_get_root;
    local_fs->get_by_path = fs_get_by_path;
    local_fs->get_id = fs_get_id;
    local_fs->open = fs_open;
    local_fs->close = fs_close;
    local_fs->free = fs_free;
  }
  *fs = local_fs;
  return (int)ISO_SUCCESS;
}
