// VS_TEXCOORDCORRECTION: the texture coordinates pass through g_mTexcoords.
// Texture coordinates run from the top row (v = 0) down; OpenGL keeps a
// texture's top row last (pictures go up bottom row first, targets are
// drawn that way), so v is turned over before sampling.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
uniform mat4 g_mWorldViewProjection;
#ifdef VS_TEXCOORDCORRECTION
uniform mat4 g_mTexcoords;
#endif
varying vec2 vTex;
varying vec2 vBase;
void main()
{
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
    vBase = TEXCOORD;
#ifdef VS_TEXCOORDCORRECTION
    vTex = (g_mTexcoords * vec4(TEXCOORD, 0.0, 1.0)).xy;
    vTex.y = 1.0 - vTex.y;
#else
    vTex = vec2(TEXCOORD.x, 1.0 - TEXCOORD.y);
#endif
}
