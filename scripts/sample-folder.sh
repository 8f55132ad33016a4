# Sample folders for the pictures in docs/, sourced by the screenshot scripts.

# make_sample DIR: a folder of films, photos, music and a few loose files. Sparse files: real
# sizes, no room taken.
make_sample() {
  local sample=$1
  mkfile() { mkdir -p "$(dirname "$sample/$1")"; truncate -s "$2" "$sample/$1"; }
  mkfile "电影 2019/正片.mkv" 3900000000
  mkfile "电影 2019/花絮.mkv" 400000000
  for i in 01 02 03 04 05 06 07 08; do mkfile "照片/2020/IMG_00$i.jpg" 4200000; done
  mkfile "a.iso" 2500000000
  mkfile "clip one.avi" 700000000
  mkfile "100% done.mkv" 1200000000
  mkfile "backup.tar" 4800000000
  mkfile "说明.txt" 3000
  mkfile "Music/album 1/track 01.flac" 30000000
  mkfile "Music/album 1/track 02.flac" 28000000
  mkdir -p "$sample/空目录"
}

# make_growing_sample DIR: what the first two discs of an archive took; grow_sample DIR: what
# came after them.
sparse_file() { mkdir -p "$(dirname "$1")"; truncate -s "$2" "$1"; }
make_growing_sample() {
  sparse_file "$1/旅行.mkv" 3000000000
  sparse_file "$1/演唱会.mkv" 2000000000
  sparse_file "$1/照片/合影.jpg" 2400000
}
grow_sample() {
  sparse_file "$1/照片/六月.jpg" 1500000
  sparse_file "$1/生日.mp4" 800000000
}

# make_large_sample DIR: eight top-level folders of sparse files, for a survey under way.
make_large_sample() {
  local large=$1
  for top in "2018 旅行" "2019 旅行" "Music" "Photos" "Projects" "Videos" "备份" "文档"; do
    for sub in $(seq -w 1 12); do
      mkdir -p "$large/$top/$sub"
      (cd "$large/$top/$sub" && seq -f "file %04g.dat" 1 250 | tr '\n' '\0' | xargs -0 truncate -s 3500000)
    done
  done
}
