// The C runtime's start of the DOS program: what the loader enters, and the
// two things the program itself provides to it.
#pragma once

namespace porutanga {

// The loader enters here: the static data as the image holds it, the
// command tail cut into arguments, main, and the exit with main's result.
void program_entry();

// Provided by the program: its main, and the reset of every static object
// to the value in its image (the program may be loaded more than once into
// one process, and each load must begin as a fresh DOS load would).
int main(int argc, char* argv[]);
void load_static_data();

}  // namespace porutanga
