attribute vec3 POSITION;
attribute vec4 COLOR;
varying vec4 vColor;
void main()
{
    gl_Position = vec4(POSITION, 1.0);
    vColor = COLOR;
}
