/*
 * Turns an invoice into the service's JSON text: GerarXml prepares the writer, has GerarDadosNota
 * build one flat object, wraps it in an array and appends the result to ConteudoTxtLinhas. The
 * free functions derive coded or composed members from the invoice, so that GerarDadosNota stays a
 * plain sequence of pairs. Configuracao must run first, because the service code is formatted with
 * the FormatoItemListaServico it sets.
 */
#include "Prescon.GravarJson.hpp"

#include "VexaBase.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Trim drops the blank left over when the street type or the street is empty: "" and "Central"
// give "Central".
std::string Logradouro(const TEndereco& e) { return Trim(e.TipoLogradouro + " " + e.Endereco); }

// "E" abroad, else the kind the document states: a CPF is a person's ("F"), a CNPJ a
// company's ("J"), whatever Tipo says (TIdentificacao::PessoaFisica).
std::string TipoDocumento(const TIdentificacao& AId) {
  // Tested before the document, so a foreign taker is "E" even when a number is filled in.
  if (AId.Tipo == tpPJforaPais) return "E";
  return AId.PessoaFisica() ? "F" : "J";
}

// "N" for an optant of the Simples Nacional (also when a MEI), "E" for a MEI only.
std::string Enquadramento(const TNFSe& n) {
  if (n.OptanteSimplesNacional == snSim) return "N";
  if (n.OptanteMEISimei == snSim) return "E";
  return "";
}

// The value of the first material deduction, when material deductions apply.
double DeducaoMaterial(const TNFSe& n) {
  if (n.DeducaoMateriais != snSim) return 0;
  const TDeducaoCollection& d = n.Servico.Deducao;
  // Stops at the first match: materials of 100 and 50 give 100, not 150.
  for (int i = 0; i < d.Count(); ++i)
    if (d.Items(i)->TipoDeducao == tdMateriais) return d.Items(i)->ValorDeduzir;
  return 0;
}

}  // namespace

void TNFSeW_Prescon::Configuracao() {
  TNFSeWClass::Configuracao();
  // Set after the base call, so that the base defaults cannot replace it.
  FormatoItemListaServico = filsSemFormatacaoSemZeroEsquerda;
}

bool TNFSeW_Prescon::GerarXml() {
  IniciarTexto("TNFSeW_Prescon");
  TVexaJSONArray documento;
  documento.AddElementJSON(GerarDadosNota());
  ConteudoTxtLinhas.push_back(documento.ToJSON());
  return true;
}

std::unique_ptr<TVexaJSONObject> TNFSeW_Prescon::GerarDadosNota() {
  // NFSe is dereferenced untested, so IniciarTexto has to come first in GerarXml to stop a call
  // without an invoice.
  const TNFSe& n = *NFSe;
  const TDadosTomador& t = n.Tomador;
  const TEndereco& obra = n.ConstrucaoCivil.Endereco;
  const TValores& v = n.Servico.Valores;
  // Anything but stNormal counts as retained. With the taker retaining, issuer and taker in the
  // same municipality give devidoNoLocal "1" and in different ones "0"; without retention it is
  // "0" in either case.
  const bool retido = v.IssRetido != stNormal;
  // Only a retained tax is flagged as due where the issuer is: unless the taker retains
  // it in another municipality.
  const bool devidoNoLocal = retido && (n.Servico.ResponsavelRetencao != rtTomador ||
                                        t.Endereco.CodigoMunicipio == n.Prestador.Endereco.CodigoMunicipio);

  auto o = std::make_unique<TVexaJSONObject>();
  o->AddPair("im", n.Prestador.IdentificacaoPrestador.InscricaoMunicipal);
  o->AddPair("NumeroNota", n.Numero);
  // A date of zero means none and goes as an empty text, which keeps the member in place.
  o->AddPair("DataEmissao", n.DataEmissao > 0 ? FormatDateTime("yyyy-mm-dd", n.DataEmissao) : std::string());
  o->AddPair("NomeTomador", t.RazaoSocial);
  o->AddPair("tipoDocTomador", TipoDocumento(t.IdentificacaoTomador));
  o->AddPair("documentoTomador", t.IdentificacaoTomador.CpfCnpj);
  o->AddPair("InscricaoEstadualTomador", t.IdentificacaoTomador.InscricaoEstadual);
  o->AddPair("logradouroTomador", Logradouro(t.Endereco));
  o->AddPair("numeroTomador", t.Endereco.Numero);
  o->AddPair("complementoTomador", t.Endereco.Complemento);
  o->AddPair("bairroTomador", t.Endereco.Bairro);
  o->AddPair("cidadeTomador", t.Endereco.xMunicipio);
  o->AddPair("ufTomador", t.Endereco.UF);
  o->AddPair("PAISTomador", t.Endereco.xPais);
  o->AddPair("emailTomador", t.Contato.Email);
  // The place of service is taken from ConstrucaoCivil, not from the taker or the issuer.
  o->AddPair("logradouroServico", Logradouro(obra));
  o->AddPair("CEPTomador", t.Endereco.CEP);
  o->AddPair("numeroServico", obra.Numero);
  o->AddPair("complementoServico", obra.Complemento);
  o->AddPair("bairroServico", obra.Bairro);
  o->AddPair("cidadeServico", obra.xMunicipio);
  o->AddPair("ufServico", obra.UF);
  o->AddPair("issRetido", retido ? "1" : "0");
  o->AddPair("devidoNoLocal", devidoNoLocal ? "1" : "0");
  o->AddPair("observacao", n.OutrasInformacoes);
  o->AddPair("INSS", v.ValorInss);
  o->AddPair("IRPJ", v.ValorIr);
  o->AddPair("CSLL", v.ValorCsll);
  o->AddPair("COFINS", v.ValorCofins);
  o->AddPair("PISPASEP", v.ValorPis);
  o->AddPair("CEPServico", obra.CEP);
  o->AddPair("PAISServico", obra.xPais);
  o->AddPair("descricao", n.Servico.Discriminacao);
  o->AddPair("atividade", FormatarItemServico(n.Servico.ItemListaServico, FormatoItemListaServico));
  o->AddPair("valor", v.ValorServicos);
  o->AddPair("aliquota", v.Aliquota);
  o->AddPair("deducaoMaterial", DeducaoMaterial(n));
  o->AddPair("descontoCondicional", v.DescontoCondicionado);
  o->AddPair("descontoIncondicional", v.DescontoIncondicionado);
  o->AddPair("valorDeducao", v.ValorDeducoes);
  o->AddPair("baseCalculo", v.BaseCalculo);
  o->AddPair("valorIss", v.ValorIss);
  o->AddPair("valorTotalNota", v.ValorLiquidoNfse);
  o->AddPair("tipoEnquadramento", Enquadramento(n));
  o->AddPair("tipoIss", n.FrmRec == frmFixoMensal ? "M" : "F");
  o->AddPair("hashMd5", "");
  return o;
}

}  // namespace vexa
