/*
 * Flattens one invoice into the children of EnvNfe. GerarXml empties the previous result, creates
 * the root and appends the elements through Campo, mostly by way of two small helpers; the order
 * of the statements is therefore the order of the document, and moving a line moves an element.
 * TNFSeR_WebFisco::LerXmlRps reads many of these tags back by name, so a renamed tag or a changed
 * empty form has to be followed there.
 */
#include "WebFisco.GravarXml.hpp"

#include <string>

#include "VexaNFSeXClass.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaValidador.hpp"

namespace vexa {

namespace {

constexpr const char* kID = "#";
constexpr const char* kTipoString = "xsi:type=xsd:string";
// Slots of the layout.
constexpr int kParcelas = 6;
constexpr int kItens = 3;
// The last slot number, not a count: the loops start at kItens + 1, so 3 and 8 give the empty
// slots 4 to 8. kParcelasVazias works the same way and gives f7 to f12.
constexpr int kItensVazios = 8;
constexpr int kServicosLista = 8;
constexpr int kLinhasVazias = 5;
constexpr int kParcelasVazias = 12;

std::string Numerado(const char* AStem, int ANumero) { return AStem + std::to_string(ANumero); }

TVexaVariant Data(TDateTime d) { return TVexaVariant::FromDateTime(d); }

}  // namespace

std::unique_ptr<TVexaXmlNode> TNFSeW_WebFisco::Campo(TVexaTipoCampo ATipo, std::string_view ATag, int16_t AMax,
                                                     const TVexaVariant& AValor) {
  return AddNode(ATipo, kID, ATag, 1, AMax, 1, AValor, "", true, kTipoString);
}

bool TNFSeW_WebFisco::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_WebFisco.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Alerts and document are emptied so that a second call on the same writer keeps nothing of the
  // first.
  ListaDeAlertas.clear();
  Document().Clear();

  const TNFSe& f = *NFSe;
  const auto& v = f.Servico.Valores;
  const auto& t = f.Tomador;
  const bool sn = f.OptanteSimplesNacional == snSim;
  TVexaXmlNode* r = Document().SetRootElement(CreateElement("EnvNfe"));
  r->SetNamespace(CNameSpaceXsiWebFisco, "xsi");
  r->SetNamespace(CNameSpaceXsdWebFisco, "xsd");
  auto texto = [&](std::string_view Tag, int16_t Max, const std::string& Valor) {
    r->AppendChild(Campo(tcStr, Tag, Max, Valor));
  };
  auto decimal = [&](std::string_view Tag, int16_t Max, double Valor) { r->AppendChild(Campo(tcDe2, Tag, Max, Valor)); };

  if (Ambiente == taProducao) {
    texto("usuario", 6, Usuario);
    texto("pass", 6, Senha);
  }
  texto("prf", 18, FormatarCNPJ(CNPJPrefeitura));
  texto("usr", 18, FormatarCNPJouCPF(f.Prestador.IdentificacaoPrestador.CpfCnpj));
  texto("ctr", 8, f.IdentificacaoRps.Numero);
  texto("cnpj", 18, FormatarCNPJouCPF(t.IdentificacaoTomador.CpfCnpj));
  texto("cnpjn", 60, t.RazaoSocial);
  texto("ie", 20, t.IdentificacaoTomador.InscricaoEstadual);
  texto("im", 15, t.IdentificacaoTomador.InscricaoMunicipal);
  texto("lgr", 60, t.Endereco.Endereco);
  texto("num", 6, t.Endereco.Numero);
  texto("cpl", 20, t.Endereco.Complemento);
  texto("bai", 40, t.Endereco.Bairro);
  texto("cid", 40, t.Endereco.xMunicipio);
  texto("est", 2, t.Endereco.UF);
  texto("cep", 8, t.Endereco.CEP);
  texto("fon", 12, t.Contato.Telefone);
  texto("mail", 50, t.Contato.Email);
  r->AppendChild(Campo(tcDatVcto, "dat", 10, Data(f.DataEmissao)));

  const auto& parcelas = f.CondicaoPagamento.Parcelas;
  for (int n = 1; n <= kParcelas; ++n) {
    // With two instalments, slots 3 to 6 have a null p and get three empty elements each. In a
    // filled slot a date or amount that is not above zero also goes out as empty text, so an unset
    // date is not printed as a real day.
    const TParcelasCollectionItem* p = n <= parcelas.Count() ? parcelas.Items(n - 1) : nullptr;
    texto(Numerado("f", n) + "n", 15, p ? p->Parcela : std::string());
    if (p && p->DataVencimento > 0)
      r->AppendChild(Campo(tcDatVcto, Numerado("f", n) + "d", 10, Data(p->DataVencimento)));
    else
      texto(Numerado("f", n) + "d", 10, "");
    if (p && p->Valor > 0)
      decimal(Numerado("f", n) + "v", 12, p->Valor);
    else
      texto(Numerado("f", n) + "v", 12, "");
  }

  const auto& itens = f.Servico.ItemServico;
  auto item = [&](int n) { return n <= itens.Count() ? itens.Items(n - 1) : nullptr; };
  // Three loops, because these slots are grouped by field: item1 to item3, then aliq1 to aliq3,
  // then val1 to val3. The instalments above are grouped by slot instead. A missing item gives an
  // empty code and zeros.
  for (int n = 1; n <= kItens; ++n) texto(Numerado("item", n), 5, item(n) ? item(n)->ItemListaServico : "");
  for (int n = 1; n <= kItens; ++n) decimal(Numerado("aliq", n), 5, item(n) ? item(n)->Aliquota : 0.0);
  for (int n = 1; n <= kItens; ++n) decimal(Numerado("val", n), 12, item(n) ? item(n)->ValorUnitario : 0.0);

  const std::string& municipioPrestador = f.Prestador.Endereco.CodigoMunicipio;
  // The comparison is of texts: "1234567" equals the number 1234567 and gives "0000", while a
  // blank issuer municipality equals no number and gives the service municipality.
  texto("loc", 4,
        municipioPrestador == std::to_string(f.Servico.MunicipioIncidencia) ? std::string("0000")
                                                                             : f.Servico.CodigoMunicipio);
  texto("ret", 3, v.IssRetido == stRetencao ? "SIM" : "NAO");
  // Line breaks as the provider's text (the reader gives them back). Without service
  // items the text is empty (the element records its alert).
  texto("txt", 720, item(1) ? ChangeLineBreak(item(1)->Descricao, QuebraDeLinhaProvedor()) : "");
  decimal("val", 12, v.ValorServicos);
  decimal("valtrib", 12, v.ValorServicos);
  decimal("iss", 12, v.ValorIss);
  decimal("issret", 12, v.ValorIssRetido);
  decimal("desci", 12, v.DescontoIncondicionado);
  decimal("desco", 12, v.DescontoCondicionado);
  // The bases and rates of the five federal taxes go out as zero; only their amounts, below, come
  // from the invoice.
  for (const char* base : {"binss", "birrf", "bcsll", "bpis", "bcofins"}) decimal(base, 12, 0);
  for (const char* aliq : {"ainss", "airrf", "acsll", "apis", "acofins"}) decimal(aliq, 6, 0);
  decimal("inss", 12, v.ValorInss);
  decimal("irrf", 12, v.ValorIr);
  decimal("csll", 12, v.ValorCsll);
  decimal("pis", 12, v.ValorPis);
  decimal("cofins", 12, v.ValorCofins);
  for (int n = kItens + 1; n <= kItensVazios; ++n) texto(Numerado("item", n), 5, "");
  for (int n = kItens + 1; n <= kItensVazios; ++n) decimal(Numerado("aliq", n), 5, 0);
  for (int n = kItens + 1; n <= kItensVazios; ++n) decimal(Numerado("val", n), 5, 0);
  // The reader infers the Simples Nacional option from slot 1 and the "ss" fields, so filling them
  // for another issuer would change how the document reads back. For an opting issuer with a rate
  // of 2 and services of 500, alqser1 is 2, valser1 is 500 and slots 2 to 8 are zero.
  for (int n = 1; n <= kServicosLista; ++n) texto(Numerado("iteser", n), 5, n == 1 && sn ? f.Servico.ItemListaServico : "");
  for (int n = 1; n <= kServicosLista; ++n) decimal(Numerado("alqser", n), 5, n == 1 && sn ? v.Aliquota : 0.0);
  for (int n = 1; n <= kServicosLista; ++n)
    decimal(Numerado("valser", n), 12, n == 1 && sn ? v.ValorServicos : 0.0);
  texto("paisest", 60, "");
  decimal("ssrecbr", 12, sn ? f.Prestador.ValorReceitaBruta : 0.0);
  texto("ssanexo", 15, sn ? f.Prestador.Anexo : "");
  // A start date never given is no date (not the zero date's 30/12/1899).
  texto("ssdtini", 10, sn && f.Prestador.DataInicioAtividade > 0 ? FormatDateBr(f.Prestador.DataInicioAtividade) : "");
  texto("percded", 6, "");
  for (int n = 1; n <= kLinhasVazias; ++n)
    for (const char* stem : {"itemsac", "itemsaq", "itemsav", "itemsat"}) texto(Numerado(stem, n), 60, "");
  texto("sslimite", 6, "NAO");
  if (v.OutrosDescontos > 0)
    decimal("descoutros", 12, v.OutrosDescontos);
  else
    texto("descoutros", 12, "");
  for (int n = kParcelas + 1; n <= kParcelasVazias; ++n) {
    texto(Numerado("f", n) + "n", 15, "");
    texto(Numerado("f", n) + "d", 10, "");
    texto(Numerado("f", n) + "v", 12, "");
  }
  return true;
}

}  // namespace vexa
