// Positions already in clip space: no transformation.
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
varying vec2 vTex;
void main()
{
    gl_Position = vec4(POSITION, 1.0);
    vTex = TEXCOORD;
}
