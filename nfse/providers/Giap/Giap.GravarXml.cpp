#include "Giap.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The digits of a code as a number; 0 for none.
long long Digitos(const std::string& ATexto) {
  const std::string d = OnlyNumber(ATexto);
  if (d.empty()) return 0;
  try {
    return std::stoll(d.substr(0, 18));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void TNFSeW_Giap::Configuracao() {
  TNFSeWClass::Configuracao();
  FormatoAliq = tcDe2;
  if (FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("Aliquota4Casas")) FormatoAliq = tcDe4;
}

bool TNFSeW_Giap::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Giap.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  Opcoes().DecimalChar = '.';
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* raiz = Document().SetRootElement(CreateElement("notaFiscal"));
  NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  raiz->AppendChild(GerarDadosPrestador());
  raiz->AppendChild(GerarDadosServico());
  raiz->AppendChild(GerarDadosTomador());
  raiz->AppendChild(GerarDetalheServico());
  return true;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDadosPrestador() {
  auto n = CreateElement("dadosPrestador");
  n->AppendChild(AddNode(tcDatVcto, "#1", "dataEmissao", 1, 21, 1, NFSe->DataEmissaoRps, ""));
  n->AppendChild(AddNode(tcStr, "#1", "im", 1, 11, 1, NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal, ""));
  n->AppendChild(AddNode(tcInt, "#1", "numeroRps", 1, 11, 1, Digitos(NFSe->IdentificacaoRps.Numero), ""));
  n->AppendChild(AddNode(tcStr, "#1", "loteRps", 1, 11, 0, NFSe->NumeroLote, ""));
  n->AppendChild(AddNode(tcStr, "#1", "numeroNota", 1, 11, 0, NFSe->Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "codigoVerificacao", 1, 11, 0, NFSe->CodigoVerificacao, ""));
  n->AppendChild(AddNode(tcStr, "#1", "link", 1, 11, 0, NFSe->Link, ""));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDadosServico() {
  const TEndereco& e = NFSe->Servico.Endereco;
  auto n = CreateElement("dadosServico");
  n->AppendChild(AddNode(tcStr, "#1", "bairro", 1, 25, 1, e.Bairro, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cep", 1, 9, 1, e.CEP, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cidade", 1, 30, 1, e.xMunicipio, ""));
  n->AppendChild(AddNode(tcStr, "#1", "complemento", 1, 30, 0, e.Complemento, ""));
  n->AppendChild(AddNode(tcStr, "#1", "logradouro", 1, 50, 1, e.Endereco, ""));
  n->AppendChild(AddNode(tcStr, "#1", "numero", 1, 10, 1, e.Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "pais", 1, 9, 1, e.xPais, ""));
  n->AppendChild(AddNode(tcStr, "#1", "uf", 1, 2, 1, e.UF, ""));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDadosTomador() {
  const auto& t = NFSe->Tomador;
  const TEndereco& e = t.Endereco;
  const std::string documento = OnlyNumber(t.IdentificacaoTomador.CpfCnpj);
  auto n = CreateElement("dadosTomador");
  n->AppendChild(AddNode(tcStr, "#1", "bairro", 1, 25, 1, e.Bairro, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cep", 1, 9, 1, e.CEP, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cidade", 1, 50, 1, e.xMunicipio, ""));
  n->AppendChild(AddNode(tcStr, "#1", "complemento", 1, 30, 0, e.Complemento, ""));
  n->AppendChild(AddNode(tcStr, "#1", "documento", 1, 14, 1, documento, ""));
  n->AppendChild(AddNode(tcStr, "#1", "email", 1, 14, 1, t.Contato.Email, ""));
  n->AppendChild(AddNode(tcStr, "#1", "ie", 1, 14, 0, OnlyNumber(t.IdentificacaoTomador.InscricaoEstadual), ""));
  n->AppendChild(AddNode(tcStr, "#1", "logradouro", 1, 50, 1, e.Endereco, ""));
  n->AppendChild(AddNode(tcStr, "#1", "nomeTomador", 1, 120, 1, t.RazaoSocial, ""));
  n->AppendChild(AddNode(tcStr, "#1", "numero", 1, 10, 1, e.Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "pais", 1, 9, 1, e.xPais, ""));
  n->AppendChild(AddNode(tcStr, "#1", "tipoDoc", 1, 1, 1, documento.size() == 11 ? "F" : "J", ""));
  n->AppendChild(AddNode(tcStr, "#1", "uf", 1, 2, 1, e.UF, ""));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDetalheServico() {
  const TValores& v = NFSe->Servico.Valores;
  auto n = CreateElement("detalheServico");
  n->AppendChild(AddNode(tcDe2, "#1", "cofins", 1, 15, 1, v.ValorCofins, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "csll", 1, 15, 1, v.ValorCsll, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "deducaoMaterial", 1, 15, 1, v.ValorDeducoes, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "descontoIncondicional", 1, 15, 1, v.DescontoIncondicionado, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "inss", 1, 15, 1, v.ValorInss, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "ir", 1, 15, 1, v.ValorIr, ""));
  n->AppendChild(
      AddNode(tcStr, "#1", "issRetido", 1, 1, 1, FPAOwner()->SituacaoTributariaToStr(v.IssRetido), ""));
  n->AppendChild(GerarItem());
  n->AppendChild(AddNode(tcStr, "#1", "obs", 1, 4000, 1, TrocarQuebraDeLinha(NFSe->OutrasInformacoes), "", false));
  n->AppendChild(AddNode(tcDe2, "#1", "pisPasep", 1, 15, 1, v.ValorPis, ""));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarItem() {
  const TDadosServico& s = NFSe->Servico;
  auto n = CreateElement("item");
  n->AppendChild(AddNode(FormatoAliq, "#1", "aliquota", 1, 15, 1, s.Valores.Aliquota, ""));
  n->AppendChild(AddNode(tcInt, "#1", "cnae", 1, 8, 0, Digitos(s.CodigoCnae), ""));
  n->AppendChild(AddNode(tcInt, "#1", "codigo", 1, 4, 1, Digitos(s.ItemListaServico), ""));
  n->AppendChild(AddNode(tcStr, "#1", "descricao", 1, 4000, 1, TrocarQuebraDeLinha(s.Discriminacao), "", false));
  n->AppendChild(AddNode(tcDe2, "#1", "valor", 1, 15, 1, s.Valores.ValorServicos, ""));
  return n;
}

}  // namespace vexa
