#pragma once
#include <epoxy/gl.h>

#include <string>

namespace engine {

// A linked GL program. Compile and link errors are logged once with the
// program's name; a failed program reads as invalid and is never used.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource);
    bool valid() const { return program_ != 0; }
    GLuint id() const { return program_; }
    void Use() const { glUseProgram(program_); }
    // -1 when the program has no such active uniform.
    GLint Uniform(const char* name) const { return program_ ? glGetUniformLocation(program_, name) : -1; }

private:
    GLuint program_ = 0;
};

} // namespace engine
