// The off-screen OpenGL context every capture and renderer test draws with. Mesa is part of the
// project's setup, so a machine without a context is a failure here, not a skip.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "platform/render/gl/gl_context.h"

namespace qb {
namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
constexpr const char* kFragment = R"(
out vec4 color;
void main() { color = vec4(1.0, 0.5, 0.0, 1.0); }
)";

struct Rgba {
    int r, g, b, a;
};
Rgba At(const Pixels& p, int x, int y) {
    const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return {px[0], px[1], px[2], px[3]};
}

class GlContextTest : public ::testing::TestWithParam<GlDialect> {
protected:
    void SetUp() override {
        std::string error;
        context = OffscreenContext::Create(error);
        ASSERT_NE(context, nullptr) << error;
    }
    std::unique_ptr<OffscreenContext> context;
};

// A triangle in the lower-left quarter: the picture reads back with rows from the top, so the
// filled corner is bottom left and the clear colour stays top left, in both shader dialects.
TEST_P(GlContextTest, DrawsIntoItsTargetAndReadsBackTopDown) {
    std::string error;
    auto target = GlTarget::Create(64, 32, 4, error);
    ASSERT_NE(target, nullptr) << error;
    unsigned program = CompileProgram(GetParam(), kVertex, kFragment, error);
    ASSERT_NE(program, 0u) << error;

    const float triangle[] = {-1, -1, 0, -1, -1, 0};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    target->Bind();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    Pixels p = target->ReadPixels();

    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 32);
    Rgba filled = At(p, 2, 29), clear = At(p, 2, 2);
    EXPECT_EQ(filled.r, 255);
    EXPECT_NEAR(filled.g, 128, 1);
    EXPECT_EQ(filled.b, 0);
    EXPECT_EQ(clear.r, 0);
    EXPECT_EQ(clear.b, 255);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

INSTANTIATE_TEST_SUITE_P(Dialects, GlContextTest, ::testing::Values(GlDialect::Desktop33, GlDialect::Es30));

TEST(GlProgram, AShaderThatDoesNotCompileSaysWhy) {
    std::string error;
    auto context = OffscreenContext::Create(error);
    ASSERT_NE(context, nullptr) << error;
    EXPECT_EQ(CompileProgram(GlDialect::Desktop33, kVertex, "void main() { undefined_name = 1.0; }", error),
              0u);
    EXPECT_NE(error.find("fragment shader"), std::string::npos) << error;
}

}  // namespace
}  // namespace qb
