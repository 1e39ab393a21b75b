/*
 * Turns one note into the JSON text that is sent for an RPS: an array holding a single object.
 * GerarXml drives the work and appends the text to ConteudoTxtLinhas, while GerarDadosNota fills
 * the object from the note and nests small objects for country, municipality and service. Each
 * builder gives its object to the caller through a unique_ptr, and the note is only read.
 * ChaveAcesso has to be set beforehand, because it is copied into the document.
 */
#include "Aspec.GravarJson.hpp"

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeW_Aspec::Configuracao() { TNFSeWClass::Configuracao(); }

// The result is true whatever the note holds, so it does not tell a caller that the fields are
// complete.
bool TNFSeW_Aspec::GerarXml() {
  IniciarTexto("TNFSeW_Aspec");
  TVexaJSONArray documento;
  documento.AddElementJSON(GerarDadosNota());
  ConteudoTxtLinhas.push_back(documento.ToJSON());
  return true;
}

// Gives area code and number from free text. "(085) 3222-1234" becomes "08532221234", loses its
// leading zero and splits into "85" and "32221234".
std::pair<std::string, std::string> TNFSeW_Aspec::Telefone(std::string_view ATelefone) {
  std::string d = OnlyNumber(ATelefone);
  if (!d.empty() && d[0] == '0') d.erase(0, 1);
  // Nine digits or fewer are a number without area code, so "987654321" comes back whole with an
  // empty first part. An empty phone gives two empty texts.
  if (d.size() <= 9) return {"", d};
  return {d.substr(0, 2), d.substr(2)};
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Aspec::GerarDadosNota() {
  const TNFSe& n = *NFSe;
  const TDadosTomador& t = n.Tomador;
  const TValores& v = n.Servico.Valores;
  const std::string& prestador = n.Prestador.IdentificacaoPrestador.CpfCnpj;
  const std::string& tomador = t.IdentificacaoTomador.CpfCnpj;
  const auto [ddd, fone] = Telefone(t.Contato.Telefone);

  auto o = std::make_unique<TVexaJSONObject>();
  // Digits are counted without punctuation, but the value goes out as stored. Exactly eleven
  // digits choose the CPF key; any other length, even an empty number, chooses the CNPJ key.
  o->AddPair(OnlyNumber(prestador).size() == 11 ? "cpfPessoaPrestador" : "cnpjPessoaPrestador", prestador);
  o->AddPair(OnlyNumber(tomador).size() == 11 ? "cpfPessoaTomador" : "cnpjPessoaTomador", tomador);
  o->AddPair("nomePessoaTomador", Trim(t.RazaoSocial));
  o->AddPair("razaoSocialPessoaTomador", Trim(t.RazaoSocial));
  o->AddPair("nomeFantasiaTomador", Trim(t.NomeFantasia));
  o->AddPair("bairroId", t.Endereco.CodigoMunicipio);
  o->AddPair("logradouroId", t.Endereco.CodigoMunicipio);
  o->AddPair("bairroEnderecoTomador", Trim(t.Endereco.Bairro));
  o->AddPair("logradouroEnderecoTomador", Trim(t.Endereco.Endereco));
  o->AddPair("numeroEnderecoTomador", t.Endereco.Numero);
  o->AddPair("complementoEnderecoTomador", Trim(t.Endereco.Complemento));
  o->AddPair("inscricaoEstadualTomador", t.IdentificacaoTomador.InscricaoEstadual);
  o->AddPair("inscricaoMunicipalTomador", t.IdentificacaoTomador.InscricaoMunicipal);
  o->AddPair("dddFixoTomador", ddd);
  o->AddPair("telefoneFixoTomador", fone);
  o->AddPair("emailTomador", Trim(t.Contato.Email));
  o->AddPair("paisLocalPrestacaoServico", GerarPaisLocalPrestacaoServico());
  o->AddPair("localPrestacaoServico", GerarLocalPrestacaoServico());
  o->AddPair("servico", GerarServicos());
  o->AddPair("aliquota", v.Aliquota);
  // Only stRetencao gives "SIM"; every other value of IssRetido gives "NAO".
  o->AddPair("issRetidoPeloTomador", v.IssRetido == stRetencao ? "SIM" : "NAO");
  o->AddPair("discriminacaoServico", n.Servico.Discriminacao);
  o->AddPair("valorTotal", v.ValorServicos);
  o->AddPair("valorDeducoes", v.ValorDeducoes);
  o->AddPair("descontoCondicionado", v.DescontoCondicionado);
  o->AddPair("descontoIncondicionado", v.DescontoIncondicionado);
  o->AddPair("valorBaseCalculo", v.BaseCalculo);
  o->AddPair("cofins", v.ValorCofins);
  o->AddPair("csll", v.ValorCsll);
  o->AddPair("inss", v.ValorInss);
  o->AddPair("irrf", v.ValorIr);
  o->AddPair("pisPasep", v.ValorPis);
  o->AddPair("rpsDataEmissaoStr", FormatDateTime("dd/mm/yyyy", n.DataEmissaoRps));
  o->AddPair("rpsSerie", n.IdentificacaoRps.Serie);
  // Converted to an integer, so leading zeros are lost: "000123" becomes 123. The series stays
  // text.
  o->AddPair("rpsNumero", StrToInt64(n.IdentificacaoRps.Numero));
  o->AddPair("tokenRPS", ChaveAcesso);
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Aspec::GerarPaisLocalPrestacaoServico() {
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("codigoBacen", NFSe->Tomador.Endereco.CodigoPais);
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Aspec::GerarLocalPrestacaoServico() {
  const TNFSe& n = *NFSe;
  // Only llpPrestador selects the issuer's municipality; any other value falls to the customer's.
  // Both branches are strings inside the note, so the reference stays valid without a copy.
  const std::string& codigo = n.LogradouLocalPrestacaoServico == llpPrestador
                                  ? n.Prestador.Endereco.CodigoMunicipio
                                  : n.Tomador.Endereco.CodigoMunicipio;
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("codIBGE", StrToInt(codigo));
  return o;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Aspec::GerarServicos() {
  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("codigo", NFSe->Servico.ItemListaServico);
  return o;
}

}  // namespace vexa
