/*
 * Reads addresses and completes them from a municipality file. Each read of a document forgets the
 * cached lines, the first address that needs them loads the file again, and later addresses of the
 * same document reuse them. Municipio runs after an address's fields are read, because it needs
 * the code and must see whether a state was given.
 */
#include "ISSGoiania.LerXml.hpp"

#include <fstream>
#include <iterator>

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

std::vector<std::string> LerArquivoMunicipiosISSGoiania(const std::string& AArquivo) {
  std::vector<std::string> linhas;
  std::ifstream f(AArquivo, std::ios::binary);
  if (!f) return linhas;
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return linhas;
  // The three mark bytes are dropped so that they do not become part of the first line's code.
  const bool utf8 = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
  const std::string texto = utf8 ? bytes.substr(3) : AnsiToNativeString(bytes);
  std::size_t ini = 0;
  // Empty lines are kept, but a final line break adds none: three lines, the last one ended by a
  // break, give three entries.
  while (ini < texto.size()) {
    std::size_t fim = texto.find('\n', ini);
    if (fim == std::string::npos) fim = texto.size();
    std::string linha = texto.substr(ini, fim - ini);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    linhas.push_back(std::move(linha));
    ini = fim + 1;
  }
  return linhas;
}

void ObterNomeMunicipioISSGoiania(const std::vector<std::string>& ALinhas, const std::string& ACodigo,
                                  std::string& ANome, std::string& AUF) {
  ANome.clear();
  AUF.clear();
  // substr(1) would throw on an empty code. The code "5208707" is sought as "208707".
  const std::string codigo = ACodigo.empty() ? std::string() : ACodigo.substr(1);
  for (const std::string& linha : ALinhas) {
    const std::size_t p1 = linha.find(';');
    // A line without ';' counts as having an empty first field, so it can match only an empty
    // codigo. The first match ends the search.
    if (linha.substr(0, p1 == std::string::npos ? 0 : p1) != codigo) continue;
    if (p1 == std::string::npos) return;  // a line without ';' names nothing
    const std::size_t p2 = linha.find(';', p1 + 1);
    ANome = Trim(linha.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1));
    if (p2 != std::string::npos) AUF = Trim(linha.substr(p2 + 1));
    return;
  }
}

bool TNFSeR_ISSGoiania200::LerXml() {
  FLinhas.reset();
  return TNFSeR_ABRASFv2::LerXml();
}

bool TNFSeR_ISSGoiania200::LerXmlDoNo(const TVexaXmlNode& ANo) {
  FLinhas.reset();
  return TNFSeR_ABRASFv2::LerXmlDoNo(ANo);
}

void TNFSeR_ISSGoiania200::Municipio(TEndereco& AEndereco) {
  // A missing file leaves an empty but set list, so it is not tried again for this document.
  if (!FLinhas) {
    const std::string pasta = PastaArquivoMunicipios.empty() ? ApplicationPath() : PathWithDelim(PastaArquivoMunicipios);
    FLinhas = LerArquivoMunicipiosISSGoiania(pasta + "CidadesISSGoiania.txt");
  }
  std::string uf;
  // The name is replaced even when no line matches, and is then empty; a state read from the
  // address takes precedence over the file's.
  ObterNomeMunicipioISSGoiania(*FLinhas, AEndereco.CodigoMunicipio, AEndereco.xMunicipio, uf);
  if (AEndereco.UF.empty()) AEndereco.UF = uf;
}

namespace {

// The fields both addresses share, without the "Logradouro" fallback.
void LerCamposEndereco(const TVexaXmlNode* ANo, TEndereco& e) {
  e.Endereco = LerStr(ANo, "Endereco");
  e.Numero = LerStr(ANo, "Numero");
  e.Complemento = LerStr(ANo, "Complemento");
  e.Bairro = LerStr(ANo, "Bairro");
  e.CodigoMunicipio = LerStr(ANo, "CodigoMunicipio");
  e.UF = LerStr(ANo, "Uf");
  e.CEP = LerStr(ANo, "Cep");
}

}  // namespace

void TNFSeR_ISSGoiania200::LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) {
  const TVexaXmlNode* no = Filho(ANode, aTag.c_str());
  if (!no) return;
  TEndereco& e = NFSe->Prestador.Endereco;
  LerCamposEndereco(no, e);
  e.CodigoPais = LerInt(no, "CodigoPais");
  Municipio(e);
}

void TNFSeR_ISSGoiania200::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  TEndereco& e = NFSe->Tomador.Endereco;
  if (const TVexaXmlNode* no = Filho(ANode, "Endereco")) {
    LerCamposEndereco(no, e);
    Municipio(e);
  }
  // Comes after the national address because it overrides it: a full foreign address replaces
  // Endereco, and a positive country code other than 1058 sets the state to "EX", even over one
  // from the file.
  if (const TVexaXmlNode* ext = Filho(ANode, "EnderecoExterior")) {
    const std::string completo = LerStr(ext, "EnderecoCompletoExterior");
    if (!completo.empty()) e.Endereco = completo;
    e.CodigoPais = LerInt(ext, "CodigoPais");
    if (e.CodigoPais > 0 && e.CodigoPais != 1058) e.UF = "EX";
  }
}

}  // namespace vexa
