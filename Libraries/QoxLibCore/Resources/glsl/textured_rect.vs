// Texture coordinates in pixels of the texture, turned into 2D coordinates by its size.
// Texture coordinates run from the top row down; OpenGL keeps a texture's
// top row last, so v is turned over before sampling.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
uniform mat4 g_mWorldViewProjection;
uniform vec2 g_mTexSize0;
#ifdef VS_TEXCOORDCORRECTION
uniform mat4 g_mTexcoords;
#endif
varying vec2 vTex;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
#ifdef VS_TEXCOORDCORRECTION
    vec2 pixels = (g_mTexcoords * vec4(TEXCOORD, 0.0, 1.0)).xy;
#else
    vec2 pixels = TEXCOORD;
#endif
    vTex = pixels / g_mTexSize0;
    vTex.y = 1.0 - vTex.y;
}
