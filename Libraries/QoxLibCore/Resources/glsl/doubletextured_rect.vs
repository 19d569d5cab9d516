// The picture's coordinates in its pixels, turned into 2D coordinates by its size; the mask's as they are.
// Texture coordinates run from the top row down; OpenGL keeps a texture's
// top row last, so v is turned over before sampling.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
attribute vec2 TEXCOORD1;
uniform mat4 g_mWorldViewProjection;
uniform vec2 g_mTexSize0;
#ifdef VS_TEXCOORDCORRECTION
uniform mat4 g_mTexcoords;
#endif
varying vec2 vTex;
varying vec2 vBase;
varying vec2 vMask;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
#ifdef VS_TEXCOORDCORRECTION
    vec2 pixels = (g_mTexcoords * vec4(TEXCOORD, 0.0, 1.0)).xy;
#else
    vec2 pixels = TEXCOORD;
#endif
    vTex = pixels / g_mTexSize0;
    vBase = vTex;
    vTex.y = 1.0 - vTex.y;
    vMask = vec2(TEXCOORD1.x, 1.0 - TEXCOORD1.y);
}
