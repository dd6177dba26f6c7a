object F: TFuzzForm
  Font.Height = -2147483648
end
